-- Indexes for the lookups row-level access makes by the caller rather than by
-- the row: the tours a user created or an agency booked, the artists of a
-- name, and read grants by e-mail (compared without regard to letter case).
-- With the data set of a touring company (10,000 tours) each of these was a
-- sequential scan inside the access helpers, once per statement.
CREATE INDEX IF NOT EXISTS tours_created_by_idx ON public.tours (created_by);
CREATE INDEX IF NOT EXISTS tours_created_by_lower_idx ON public.tours (lower(created_by));
CREATE INDEX IF NOT EXISTS tours_organisation_id_idx ON public.tours (organisation_id);
CREATE INDEX IF NOT EXISTS artists_name_idx ON public.artists (name);
CREATE INDEX IF NOT EXISTS artist_permissions_user_email_lower_idx ON public.artist_permissions (lower(user_email));
