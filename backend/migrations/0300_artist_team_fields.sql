-- The fields of artists, their crew, contacts, vehicles and access requests,
-- of teams, invitations, per-e-mail grants and support messages that the
-- tables lacked. Conventions as in the first entity-field migration: instants
-- are timestamptz, amounts and counts numeric, lists jsonb, no defaults
-- (the client writes whole records) except where the server must decide.
-- IF NOT EXISTS: a field that another change added first keeps its definition.

-- ---------------------------------------------------------------- artists
-- Bank details live in artist_bank_details (owners and admins only), not here.
ALTER TABLE public.artists
  ADD COLUMN IF NOT EXISTS is_deleted boolean,
  ADD COLUMN IF NOT EXISTS deleted_at timestamptz,
  ADD COLUMN IF NOT EXISTS billing_name text,
  ADD COLUMN IF NOT EXISTS company_number text,
  ADD COLUMN IF NOT EXISTS vat_number text,
  ADD COLUMN IF NOT EXISTS billing_address text,
  ADD COLUMN IF NOT EXISTS invoice_email text,
  ADD COLUMN IF NOT EXISTS payment_terms_days numeric,
  ADD COLUMN IF NOT EXISTS billing_currency text;

ALTER TABLE public.crew_members
  ADD COLUMN IF NOT EXISTS crew_name text,
  ADD COLUMN IF NOT EXISTS role text,
  ADD COLUMN IF NOT EXISTS show_day_rate numeric,
  ADD COLUMN IF NOT EXISTS travel_day_rate numeric,
  ADD COLUMN IF NOT EXISTS per_diem_rate numeric,
  ADD COLUMN IF NOT EXISTS home_location text,
  ADD COLUMN IF NOT EXISTS home_latitude numeric,
  ADD COLUMN IF NOT EXISTS home_longitude numeric,
  ADD COLUMN IF NOT EXISTS nearest_major_station text,
  ADD COLUMN IF NOT EXISTS notes text;

ALTER TABLE public.artist_contacts
  ADD COLUMN IF NOT EXISTS role text,
  ADD COLUMN IF NOT EXISTS name text,
  ADD COLUMN IF NOT EXISTS email text,
  ADD COLUMN IF NOT EXISTS phone text,
  ADD COLUMN IF NOT EXISTS sort_order numeric;

-- A request is created without a status and counts as pending.
ALTER TABLE public.artist_access_requests
  ADD COLUMN IF NOT EXISTS artist_name text,
  ADD COLUMN IF NOT EXISTS requester_user_email text,
  ADD COLUMN IF NOT EXISTS requester_user_name text,
  ADD COLUMN IF NOT EXISTS requested_role text,
  ADD COLUMN IF NOT EXISTS message text,
  ADD COLUMN IF NOT EXISTS status text DEFAULT 'pending',
  ADD COLUMN IF NOT EXISTS resolved_at timestamptz,
  ADD COLUMN IF NOT EXISTS resolved_by_user_email text;

ALTER TABLE public.tour_module_links
  ADD COLUMN IF NOT EXISTS enabled_at timestamptz,
  ADD COLUMN IF NOT EXISTS enabled_by text;

ALTER TABLE public.artist_vehicles
  ADD COLUMN IF NOT EXISTS name text,
  ADD COLUMN IF NOT EXISTS vehicle_reg text,
  ADD COLUMN IF NOT EXISTS vehicle_type text,
  ADD COLUMN IF NOT EXISTS height_m numeric,
  ADD COLUMN IF NOT EXISTS width_m numeric,
  ADD COLUMN IF NOT EXISTS length_m numeric,
  ADD COLUMN IF NOT EXISTS weight_t numeric,
  ADD COLUMN IF NOT EXISTS axles numeric,
  ADD COLUMN IF NOT EXISTS has_trailer boolean,
  ADD COLUMN IF NOT EXISTS default_avoid_tolls boolean,
  ADD COLUMN IF NOT EXISTS default_avoid_motorways boolean,
  ADD COLUMN IF NOT EXISTS default_avoid_ferries boolean,
  ADD COLUMN IF NOT EXISTS is_archived boolean;

ALTER TABLE public.task_templates
  ADD COLUMN IF NOT EXISTS applies_to_day_types jsonb;

-- ---------------------------------------------------------------- teams and grants
ALTER TABLE public.teams
  ADD COLUMN IF NOT EXISTS name text,
  ADD COLUMN IF NOT EXISTS owner_email text;

ALTER TABLE public.team_members
  ADD COLUMN IF NOT EXISTS user_id text,
  ADD COLUMN IF NOT EXISTS user_email text,
  ADD COLUMN IF NOT EXISTS member_role text,
  ADD COLUMN IF NOT EXISTS invited_by_user_id text,
  ADD COLUMN IF NOT EXISTS joined_date timestamptz;

-- The token is the only key of the join link: unique, so a link names one invitation.
ALTER TABLE public.invitations
  ADD COLUMN IF NOT EXISTS invited_email text,
  ADD COLUMN IF NOT EXISTS invited_role text,
  ADD COLUMN IF NOT EXISTS invited_by_user_id text,
  ADD COLUMN IF NOT EXISTS invited_by_name text,
  ADD COLUMN IF NOT EXISTS token text,
  ADD COLUMN IF NOT EXISTS status text,
  ADD COLUMN IF NOT EXISTS artist_id text,
  ADD COLUMN IF NOT EXISTS artist_name text,
  ADD COLUMN IF NOT EXISTS allowed_modules jsonb,
  ADD COLUMN IF NOT EXISTS accepted_at timestamptz,
  ADD COLUMN IF NOT EXISTS accepted_date timestamptz;
CREATE UNIQUE INDEX IF NOT EXISTS invitations_token_key ON public.invitations (token);
CREATE INDEX IF NOT EXISTS invitations_invited_email_idx ON public.invitations (lower(btrim(invited_email)));

ALTER TABLE public.artist_permissions
  ADD COLUMN IF NOT EXISTS artist_name text,
  ADD COLUMN IF NOT EXISTS user_name text,
  ADD COLUMN IF NOT EXISTS user_id text,
  ADD COLUMN IF NOT EXISTS module text,
  ADD COLUMN IF NOT EXISTS permission text,
  ADD COLUMN IF NOT EXISTS assigned_by_email text;

-- ---------------------------------------------------------------- messages and profiles
ALTER TABLE public.messages
  ADD COLUMN IF NOT EXISTS sender_name text,
  ADD COLUMN IF NOT EXISTS subject text,
  ADD COLUMN IF NOT EXISTS body text,
  ADD COLUMN IF NOT EXISTS admin_reply text,
  ADD COLUMN IF NOT EXISTS replied_at timestamptz;

ALTER TABLE public.profiles ADD COLUMN IF NOT EXISTS status text;

-- ---------------------------------------------------------------- outbox
-- Who asked for a mail through the send-email function (null for the
-- server's own mails); the hourly budget per user counts these rows.
ALTER TABLE public.mail_outbox ADD COLUMN IF NOT EXISTS sender_user_id text;
CREATE INDEX IF NOT EXISTS mail_outbox_sender_idx ON public.mail_outbox (sender_user_id, created_at)
  WHERE sender_user_id IS NOT NULL;
