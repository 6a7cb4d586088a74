-- A touring company of a given size, generated in a few set-based statements.
-- Run by seed.sh as the database owner with the psql variables
--   prefix  leading part of every id and e-mail (letters and digits)
--   scale   1 = 1,000 artists, 10,000 tours, 200,000 show dates, 200,000
--           day-sheet rows, 1,000,000 money and schedule rows, 5,000 users
--   password_hash  the Argon2id hash every seeded account signs in with
-- Everything follows from the row numbers, so two runs at one scale write the
-- same rows. Ids are UUIDs that carry the prefix, the kind and the row number:
-- <tag>-<kind>-0000-8000-<12 digits>, where tag is the first 8 hex digits of
-- md5(prefix) and kind the first 4 of md5(kind). Their version digit 0 is one no
-- generated UUID has, so the tag finds the seed's rows and nothing else; in id
-- order they follow the row numbers. Accounts are
-- <prefix>-user-<7 digits>@bench.tourvane.test with id md5(<prefix>-user-<n>).
-- User 1 is a super administrator; user 2 belongs to exactly 20 tours (as an
-- editor) and to nothing else; users from 3 on own, join and are granted the
-- rest.
\set ON_ERROR_STOP on
-- Row triggers stay off while seeding: no change notifications, no per-row
-- timestamp fill (every row carries its own), no profile trigger (profiles
-- are written here), no foreign-key triggers (the rows agree by construction).
SET session_replication_role = replica;
SET synchronous_commit = off;

SELECT greatest(round(5000 * :scale)::int, 3) AS users,
       greatest(round(1000 * :scale)::int, 2) AS artists \gset
SELECT :artists * 10 AS tours, :artists * 200 AS dates, greatest(:artists / 10, 1) AS organisations \gset

CREATE FUNCTION pg_temp.seed_id(kind text, n bigint) RETURNS text LANGUAGE sql IMMUTABLE AS
  'SELECT left(md5(current_setting(''seed.prefix'')), 8) || ''-'' || left(md5(kind), 4) || ''-0000-8000-'' || lpad(n::text, 12, ''0'')';
CREATE FUNCTION pg_temp.seed_user_id(n bigint) RETURNS text LANGUAGE sql IMMUTABLE AS
  'SELECT md5(current_setting(''seed.prefix'') || ''-user-'' || n)::uuid::text';
CREATE FUNCTION pg_temp.seed_email(n bigint) RETURNS text LANGUAGE sql IMMUTABLE AS
  'SELECT current_setting(''seed.prefix'') || ''-user-'' || lpad(n::text, 7, ''0'') || ''@bench.tourvane.test''';
-- The instant of the n-th row: a fixed start plus n seconds.
CREATE FUNCTION pg_temp.seed_at(n bigint) RETURNS timestamptz LANGUAGE sql IMMUTABLE AS
  'SELECT timestamptz ''2026-01-05 09:00:00+00'' + n * interval ''1 second''';
-- The user (3 and up) behind the n-th of something, spread over every account but the first two.
CREATE FUNCTION pg_temp.seed_user(n bigint, users int) RETURNS bigint LANGUAGE sql IMMUTABLE AS
  'SELECT 3 + (n % (users - 2))';
-- The artist of tour t and the tour of show date d.
CREATE FUNCTION pg_temp.artist_of(t bigint) RETURNS bigint LANGUAGE sql IMMUTABLE AS 'SELECT (t - 1) / 10 + 1';
CREATE FUNCTION pg_temp.tour_of(d bigint) RETURNS bigint LANGUAGE sql IMMUTABLE AS 'SELECT (d - 1) / 20 + 1';
SELECT set_config('seed.prefix', :'prefix', false) AS seed_prefix \gset

BEGIN;

-- ---------------------------------------------------------------- accounts
INSERT INTO auth.users (id, email, encrypted_password, email_confirmed_at, raw_user_meta_data, created_at, updated_at)
SELECT pg_temp.seed_user_id(n)::uuid, pg_temp.seed_email(n), :'password_hash', pg_temp.seed_at(n),
       jsonb_build_object('full_name', 'Seeded User ' || n), pg_temp.seed_at(n), pg_temp.seed_at(n)
FROM generate_series(1, :users) n;
INSERT INTO public.profiles (id, created_at, updated_at, email, full_name, role)
SELECT pg_temp.seed_user_id(n), pg_temp.seed_at(n), pg_temp.seed_at(n), pg_temp.seed_email(n), 'Seeded User ' || n,
       CASE WHEN n % 500 = 7 THEN 'developer' ELSE 'user' END
FROM generate_series(1, :users) n;
INSERT INTO public.user_roles (id, created_at, updated_at, email, role)
VALUES (pg_temp.seed_id('role', 1), pg_temp.seed_at(1), pg_temp.seed_at(1), pg_temp.seed_email(1), 'super_admin');

-- ---------------------------------------------------------------- organisations
INSERT INTO public.organisations (id, created_at, updated_at, created_by, name)
SELECT pg_temp.seed_id('org', o), pg_temp.seed_at(o), pg_temp.seed_at(o), pg_temp.seed_user_id(pg_temp.seed_user(o * 37, :users)),
       'Seeded Agency ' || o
FROM generate_series(1, :organisations) o;
INSERT INTO public.organisation_members (id, created_at, updated_at, created_by, organisation_id, user_id, org_role)
SELECT pg_temp.seed_id('orgmember', (o - 1) * 3 + k), pg_temp.seed_at(o), pg_temp.seed_at(o), pg_temp.seed_user_id(pg_temp.seed_user(o * 37, :users)),
       pg_temp.seed_id('org', o), pg_temp.seed_user_id(pg_temp.seed_user(o * 37 + k, :users)),
       CASE k WHEN 1 THEN 'org_admin' ELSE 'member' END
FROM generate_series(1, :organisations) o, generate_series(1, 3) k;

-- ---------------------------------------------------------------- artists and their people
INSERT INTO public.artists (id, created_at, updated_at, created_by, name, owner_email)
SELECT pg_temp.seed_id('artist', a), pg_temp.seed_at(a), pg_temp.seed_at(a), pg_temp.seed_user_id(pg_temp.seed_user(a, :users)),
       'Seeded Artist ' || :'prefix' || ' ' || lpad(a::text, 7, '0'), pg_temp.seed_email(pg_temp.seed_user(a, :users))
FROM generate_series(1, :artists) a;
-- Four members an artist: an admin, an editor and two viewers.
INSERT INTO public.artist_members (id, created_at, updated_at, created_by, artist_id, user_id, role)
SELECT pg_temp.seed_id('member', (a - 1) * 4 + k), pg_temp.seed_at(a), pg_temp.seed_at(a), pg_temp.seed_user_id(pg_temp.seed_user(a, :users)),
       pg_temp.seed_id('artist', a), pg_temp.seed_user_id(pg_temp.seed_user(a * 5 + k + 1000, :users)),
       (ARRAY['admin', 'editor', 'viewer', 'viewer'])[k]
FROM generate_series(1, :artists) a, generate_series(1, 4) k;
INSERT INTO public.user_module_access (id, created_at, updated_at, created_by, artist_member_id, module)
SELECT pg_temp.seed_id('module', (m - 1) * 2 + k), pg_temp.seed_at(m), pg_temp.seed_at(m), NULL, pg_temp.seed_id('member', m),
       (ARRAY['budgeting', 'on_the_road'])[k]
FROM generate_series(1, :artists * 4) m, generate_series(1, 2) k;
-- One read grant by e-mail an artist.
INSERT INTO public.artist_permissions (id, created_at, updated_at, created_by, artist_id, user_email, permission_level)
SELECT pg_temp.seed_id('grant', a), pg_temp.seed_at(a), pg_temp.seed_at(a), pg_temp.seed_user_id(pg_temp.seed_user(a, :users)),
       pg_temp.seed_id('artist', a), pg_temp.seed_email(pg_temp.seed_user(a * 11 + 2000, :users)), 'view'
FROM generate_series(1, :artists) a;
INSERT INTO public.crew_members (id, created_at, updated_at, created_by, artist_name, artist_id)
SELECT pg_temp.seed_id('crew', (a - 1) * 5 + k), pg_temp.seed_at(a), pg_temp.seed_at(a), pg_temp.seed_user_id(pg_temp.seed_user(a, :users)),
       'Seeded Artist ' || :'prefix' || ' ' || lpad(a::text, 7, '0'), pg_temp.seed_id('artist', a)
FROM generate_series(1, :artists) a, generate_series(1, 5) k;

-- ---------------------------------------------------------------- tours
-- Ten tours an artist, created by its owner; one in three booked through an
-- agency, one in ten with a promoter's e-mail among its assigned users.
INSERT INTO public.tours (id, created_at, updated_at, created_by, name, artist_id, artist_name, organisation_id, status,
                          start_date, end_date, budget_currency, assigned_users)
SELECT pg_temp.seed_id('tour', t), pg_temp.seed_at(t), pg_temp.seed_at(t),
       pg_temp.seed_user_id(pg_temp.seed_user(pg_temp.artist_of(t), :users)),
       'Seeded Tour ' || lpad(t::text, 7, '0'), pg_temp.seed_id('artist', pg_temp.artist_of(t)),
       'Seeded Artist ' || :'prefix' || ' ' || lpad(pg_temp.artist_of(t)::text, 7, '0'),
       CASE WHEN t % 3 = 0 THEN pg_temp.seed_id('org', 1 + t % :organisations) END,
       (ARRAY['planning', 'confirmed', 'on_the_road', 'completed'])[1 + t % 4],
       to_char(date '2026-01-01' + (t % 700)::int, 'YYYY-MM-DD'), to_char(date '2026-01-01' + (t % 700)::int + 27, 'YYYY-MM-DD'),
       (ARRAY['GBP', 'EUR', 'USD'])[1 + t % 3],
       CASE WHEN t % 10 = 4 THEN jsonb_build_array(pg_temp.seed_email(pg_temp.seed_user(t * 13 + 3000, :users))) END
FROM generate_series(1, :tours) t;
-- Three members a tour from the accounts, and user 2 as an editor of 20 tours
-- spread over the company (tours 1, 1 + tours/20, ...).
INSERT INTO public.tour_members (id, created_at, updated_at, created_by, tour_id, user_id, tour_role)
SELECT pg_temp.seed_id('tourmember', (t - 1) * 3 + k), pg_temp.seed_at(t), pg_temp.seed_at(t),
       pg_temp.seed_user_id(pg_temp.seed_user(pg_temp.artist_of(t), :users)), pg_temp.seed_id('tour', t),
       pg_temp.seed_user_id(pg_temp.seed_user(t * 3 + k + 4000, :users)), (ARRAY['editor', 'commenter', 'viewer'])[k]
FROM generate_series(1, :tours) t, generate_series(1, 3) k;
INSERT INTO public.tour_members (id, created_at, updated_at, created_by, tour_id, user_id, tour_role)
SELECT pg_temp.seed_id('tourmember', :tours * 3 + j), pg_temp.seed_at(j), pg_temp.seed_at(j), pg_temp.seed_user_id(1),
       pg_temp.seed_id('tour', 1 + (j - 1) * (:tours / 20)), pg_temp.seed_user_id(2), 'editor'
FROM generate_series(1, 20) j;

-- ---------------------------------------------------------------- show dates and day sheets
-- Twenty show dates a tour; the d-th date is day (d - 1) % 20 of its tour.
INSERT INTO public.tour_dates (id, created_at, updated_at, created_by, tour_id, date)
SELECT pg_temp.seed_id('date', d), pg_temp.seed_at(d), pg_temp.seed_at(d),
       pg_temp.seed_user_id(pg_temp.seed_user(pg_temp.artist_of(pg_temp.tour_of(d)), :users)), pg_temp.seed_id('tour', pg_temp.tour_of(d)),
       to_char(date '2026-01-01' + (pg_temp.tour_of(d) % 700)::int + ((d - 1) % 20)::int, 'YYYY-MM-DD')
FROM generate_series(1, :dates) d;
-- Three schedule items a show date (600,000 at scale 1).
INSERT INTO public.tourvane_schedule_items (id, created_at, updated_at, created_by, tour_id, tour_date_id, venue_id, visibility_mode, date_offset)
SELECT pg_temp.seed_id('schedule', (d - 1) * 3 + k), pg_temp.seed_at(d), pg_temp.seed_at(d),
       pg_temp.seed_user_id(pg_temp.seed_user(pg_temp.artist_of(pg_temp.tour_of(d)), :users)), pg_temp.seed_id('tour', pg_temp.tour_of(d)),
       pg_temp.seed_id('date', d), pg_temp.seed_id('venue', 1 + d % 5000), 'everyone', '0'
FROM generate_series(1, :dates) d, generate_series(1, 3) k;
-- Day-sheet records, one a show date in all: venue details for half of the
-- dates, contacts for three in ten, notes for two in ten.
INSERT INTO public.tourvane_venue_details (id, created_at, updated_at, created_by, tour_id, tour_date_id, venue_id)
SELECT pg_temp.seed_id('venuedetail', d), pg_temp.seed_at(d), pg_temp.seed_at(d),
       pg_temp.seed_user_id(pg_temp.seed_user(pg_temp.artist_of(pg_temp.tour_of(d)), :users)), pg_temp.seed_id('tour', pg_temp.tour_of(d)),
       pg_temp.seed_id('date', d), pg_temp.seed_id('venue', 1 + d % 5000)
FROM generate_series(1, :dates) d WHERE d % 10 < 5;
INSERT INTO public.tourvane_contacts (id, created_at, updated_at, created_by, tour_id, tour_date_id, venue_id, visibility_mode)
SELECT pg_temp.seed_id('contact', d), pg_temp.seed_at(d), pg_temp.seed_at(d),
       pg_temp.seed_user_id(pg_temp.seed_user(pg_temp.artist_of(pg_temp.tour_of(d)), :users)), pg_temp.seed_id('tour', pg_temp.tour_of(d)),
       pg_temp.seed_id('date', d), pg_temp.seed_id('venue', 1 + d % 5000), 'everyone'
FROM generate_series(1, :dates) d WHERE d % 10 BETWEEN 5 AND 7;
INSERT INTO public.tourvane_notes (id, created_at, updated_at, created_by, tour_id, tour_date_id, venue_id, visibility_mode)
SELECT pg_temp.seed_id('note', d), pg_temp.seed_at(d), pg_temp.seed_at(d),
       pg_temp.seed_user_id(pg_temp.seed_user(pg_temp.artist_of(pg_temp.tour_of(d)), :users)), pg_temp.seed_id('tour', pg_temp.tour_of(d)),
       pg_temp.seed_id('date', d), pg_temp.seed_id('venue', 1 + d % 5000), 'everyone'
FROM generate_series(1, :dates) d WHERE d % 10 >= 8;

-- ---------------------------------------------------------------- money (400,000 rows at scale 1)
-- A budget a tour with 20 lines, 12 expenses, 4 incomes and 3 salaries.
INSERT INTO public.budgets (id, created_at, updated_at, created_by, tour_id)
SELECT pg_temp.seed_id('budget', t), pg_temp.seed_at(t), pg_temp.seed_at(t),
       pg_temp.seed_user_id(pg_temp.seed_user(pg_temp.artist_of(t), :users)), pg_temp.seed_id('tour', t)
FROM generate_series(1, :tours) t;
INSERT INTO public.budget_items (id, created_at, updated_at, created_by, tour_id, budget_id, scenario_id)
SELECT pg_temp.seed_id('budgetitem', (t - 1) * 20 + k), pg_temp.seed_at(t), pg_temp.seed_at(t),
       pg_temp.seed_user_id(pg_temp.seed_user(pg_temp.artist_of(t), :users)), pg_temp.seed_id('tour', t), pg_temp.seed_id('budget', t), 'base'
FROM generate_series(1, :tours) t, generate_series(1, 20) k;
INSERT INTO public.expenses (id, created_at, updated_at, created_by, tour_id, amount, exchange_rate_to_gbp)
SELECT pg_temp.seed_id('expense', (t - 1) * 12 + k), pg_temp.seed_at(t), pg_temp.seed_at(t),
       pg_temp.seed_user_id(pg_temp.seed_user(pg_temp.artist_of(t), :users)), pg_temp.seed_id('tour', t),
       ((t * 31 + k * 17) % 500000) / 100.0, 1
FROM generate_series(1, :tours) t, generate_series(1, 12) k;
INSERT INTO public.income (id, created_at, updated_at, created_by, tour_id, amount, amount_gbp, confidence_level)
SELECT pg_temp.seed_id('income', (t - 1) * 4 + k), pg_temp.seed_at(t), pg_temp.seed_at(t),
       pg_temp.seed_user_id(pg_temp.seed_user(pg_temp.artist_of(t), :users)), pg_temp.seed_id('tour', t),
       ((t * 53 + k * 29) % 5000000) / 100.0, ((t * 53 + k * 29) % 5000000) / 100.0, 100
FROM generate_series(1, :tours) t, generate_series(1, 4) k;
INSERT INTO public.salary_line_items (id, created_at, updated_at, created_by, tour_id, budget_id, show_day_rate, number_of_show_days, total_cost)
SELECT pg_temp.seed_id('salary', (t - 1) * 3 + k), pg_temp.seed_at(t), pg_temp.seed_at(t),
       pg_temp.seed_user_id(pg_temp.seed_user(pg_temp.artist_of(t), :users)), pg_temp.seed_id('tour', t), pg_temp.seed_id('budget', t),
       250, 20, 5000
FROM generate_series(1, :tours) t, generate_series(1, 3) k;

COMMIT;
