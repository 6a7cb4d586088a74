-- Day sheets and the personal calendar: the fields their pages write, the
-- records of a show date that go with it, and the calendar-feed tokens.

-- ---------------------------------------------------------------- fields
ALTER TABLE public.personal_events
  ADD COLUMN IF NOT EXISTS title text,
  ADD COLUMN IF NOT EXISTS all_day boolean,
  ADD COLUMN IF NOT EXISTS ends_at timestamptz,
  ADD COLUMN IF NOT EXISTS color text,
  ADD COLUMN IF NOT EXISTS location text,
  ADD COLUMN IF NOT EXISTS notes text;

ALTER TABLE public.day_type_overrides
  ADD COLUMN IF NOT EXISTS type_key text,
  ADD COLUMN IF NOT EXISTS label text,
  ADD COLUMN IF NOT EXISTS color_from text,
  ADD COLUMN IF NOT EXISTS color_to text,
  ADD COLUMN IF NOT EXISTS color_from_hero text,
  ADD COLUMN IF NOT EXISTS color_to_hero text,
  ADD COLUMN IF NOT EXISTS icon_name text;
CREATE INDEX IF NOT EXISTS day_type_overrides_artist_id_idx ON public.day_type_overrides (artist_id);

ALTER TABLE public.tour_dates
  ADD COLUMN IF NOT EXISTS is_custom_day_title boolean,
  ADD COLUMN IF NOT EXISTS venue_country text;

-- Times are "HH:mm" text as the schedule writes them; the item's day is its
-- show date (venue_id) with date_offset, never a date of its own.
ALTER TABLE public.tourvane_schedule_items
  ADD COLUMN IF NOT EXISTS title text,
  ADD COLUMN IF NOT EXISTS activity text,
  ADD COLUMN IF NOT EXISTS start_time text,
  ADD COLUMN IF NOT EXISTS time text,
  ADD COLUMN IF NOT EXISTS end_time text,
  ADD COLUMN IF NOT EXISTS item_type text,
  ADD COLUMN IF NOT EXISTS travel_sub_type text,
  ADD COLUMN IF NOT EXISTS pickup_address text,
  ADD COLUMN IF NOT EXISTS description text,
  ADD COLUMN IF NOT EXISTS estimated_duration_minutes integer,
  ADD COLUMN IF NOT EXISTS departure_timezone text,
  ADD COLUMN IF NOT EXISTS arrival_timezone text,
  ADD COLUMN IF NOT EXISTS custom_color text;
CREATE INDEX IF NOT EXISTS tourvane_schedule_items_venue_id_idx ON public.tourvane_schedule_items (venue_id);

-- ---------------------------------------------------------------- a show date's own records
-- Deleting a show date removes the day sheet kept for it: schedule, contacts,
-- to-dos, notes, attachments, venue details, guest list and the day's travel
-- legs. Stays span several nights and money and merchandise belong to the
-- tour, so those stay. The deletion of the show date was already allowed, so
-- its records go whoever may see them (rows shown to selected users only too).
CREATE FUNCTION tourvane_internal.delete_show_date_records() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  t text;
BEGIN
  FOREACH t IN ARRAY ARRAY['tourvane_schedule_items', 'tourvane_contacts', 'tourvane_tasks', 'tourvane_notes',
                           'tourvane_attachments', 'tourvane_venue_details', 'guest_list_entries',
                           'guest_list_limits', 'tourvane_travel_info'] LOOP
    EXECUTE format('DELETE FROM public.%I WHERE venue_id = $1 OR tour_date_id = $1', t) USING OLD.id;
  END LOOP;
  RETURN OLD;
END
$$;
CREATE TRIGGER delete_show_date_records AFTER DELETE ON public.tour_dates
  FOR EACH ROW EXECUTE FUNCTION tourvane_internal.delete_show_date_records();

CREATE INDEX IF NOT EXISTS tourvane_contacts_venue_id_idx ON public.tourvane_contacts (venue_id);
CREATE INDEX IF NOT EXISTS tourvane_tasks_venue_id_idx ON public.tourvane_tasks (venue_id);
CREATE INDEX IF NOT EXISTS tourvane_notes_venue_id_idx ON public.tourvane_notes (venue_id);
CREATE INDEX IF NOT EXISTS tourvane_attachments_venue_id_idx ON public.tourvane_attachments (venue_id);
CREATE INDEX IF NOT EXISTS tourvane_venue_details_venue_id_idx ON public.tourvane_venue_details (venue_id);
CREATE INDEX IF NOT EXISTS guest_list_entries_venue_id_idx ON public.guest_list_entries (venue_id);
CREATE INDEX IF NOT EXISTS guest_list_limits_venue_id_idx ON public.guest_list_limits (venue_id);

-- ---------------------------------------------------------------- calendar feeds
-- A feed link carries a random token; only its SHA-256 (hex) is kept, so the
-- table alone never yields a working link. Earlier tokens of a user stay valid.
CREATE TABLE public.calendar_feed_tokens (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text,
  user_id text NOT NULL,
  token_sha256 text NOT NULL UNIQUE
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.calendar_feed_tokens
  FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
CREATE INDEX calendar_feed_tokens_user_id_idx ON public.calendar_feed_tokens (user_id);
INSERT INTO tourvane_internal.access_rules (table_name, written) VALUES ('calendar_feed_tokens', 'server_only');
SELECT tourvane_internal.apply_access_rule('calendar_feed_tokens');
