-- Indexes for the lookups row-level access makes by the caller rather than by
-- the row: the tours a user created or an agency booked, the artists of a
-- name, and read grants by e-mail (compared without regard to letter case).
-- Without them each such lookup is a sequential scan (10,000 tours in a
-- touring company's data set), made once per statement by the access helpers;
-- the grants by e-mail use theirs at once, the tour lookups once the helpers
-- look tours up by these columns one condition at a time instead of testing
-- every tour against all conditions together.
CREATE INDEX IF NOT EXISTS tours_created_by_idx ON public.tours (created_by);
CREATE INDEX IF NOT EXISTS tours_created_by_lower_idx ON public.tours (lower(created_by));
CREATE INDEX IF NOT EXISTS tours_organisation_id_idx ON public.tours (organisation_id);
CREATE INDEX IF NOT EXISTS artists_name_idx ON public.artists (name);
CREATE INDEX IF NOT EXISTS artist_permissions_user_email_lower_idx ON public.artist_permissions (lower(user_email));
