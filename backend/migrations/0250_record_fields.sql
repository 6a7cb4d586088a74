-- Columns for every field the front end declares for a record but the tables lacked. A write
-- carrying a column the table does not have is refused, so these fields (a to-do's title, notes and
-- completion, a template's name and day offsets, the fields the start-up snapshot keeps) never
-- reached the backend and were overwritten locally by the next read.
-- Types follow 0004: calendar days and names are text, instants timestamptz, numbers numeric, lists
-- jsonb, references text ids; no defaults, the client writes whole records.
-- IF NOT EXISTS: a column may already have come with another change to the same table.

-- ---------------------------------------------------------------- to-dos and their templates
ALTER TABLE public.tasks
  ADD COLUMN IF NOT EXISTS title text,
  ADD COLUMN IF NOT EXISTS notes text,
  ADD COLUMN IF NOT EXISTS completed_at timestamptz,
  ADD COLUMN IF NOT EXISTS tour_date_id text;
ALTER TABLE public.task_templates
  ADD COLUMN IF NOT EXISTS name text,
  ADD COLUMN IF NOT EXISTS applies_to_day_types jsonb;
ALTER TABLE public.task_template_items
  ADD COLUMN IF NOT EXISTS title text,
  ADD COLUMN IF NOT EXISTS notes text,
  ADD COLUMN IF NOT EXISTS days_offset numeric;

-- A to-do list is read by its creator.
CREATE INDEX IF NOT EXISTS tasks_created_by_idx ON public.tasks (created_by);

-- ---------------------------------------------------------------- fields of the start-up snapshot
ALTER TABLE public.artists
  ADD COLUMN IF NOT EXISTS is_deleted boolean,
  ADD COLUMN IF NOT EXISTS deleted_at timestamptz;
ALTER TABLE public.artist_members
  ADD COLUMN IF NOT EXISTS permission_level text,
  ADD COLUMN IF NOT EXISTS email text;
-- Informational only: access through artist_permissions is decided by user_email (0003), never by these.
ALTER TABLE public.artist_permissions
  ADD COLUMN IF NOT EXISTS user_id text,
  ADD COLUMN IF NOT EXISTS module text,
  ADD COLUMN IF NOT EXISTS permission text;
ALTER TABLE public.tours
  ADD COLUMN IF NOT EXISTS is_archived boolean,
  ADD COLUMN IF NOT EXISTS is_deleted boolean;
ALTER TABLE public.tour_dates
  ADD COLUMN IF NOT EXISTS name text,
  ADD COLUMN IF NOT EXISTS city text,
  ADD COLUMN IF NOT EXISTS country text,
  ADD COLUMN IF NOT EXISTS day_type text,
  ADD COLUMN IF NOT EXISTS venue_type text;
