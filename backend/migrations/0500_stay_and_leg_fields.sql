-- The fields of a day's travel legs and stays. Dates are "yyyy-MM-dd" text and
-- times "HH:mm" text as the pages write them; durations are whole minutes;
-- coordinates and zone differences are numbers.
ALTER TABLE public.tourvane_travel_info
  ADD COLUMN IF NOT EXISTS date text,
  ADD COLUMN IF NOT EXISTS flight_number text,
  ADD COLUMN IF NOT EXISTS airline_name text,
  ADD COLUMN IF NOT EXISTS booking_reference text,
  ADD COLUMN IF NOT EXISTS origin_name text,
  ADD COLUMN IF NOT EXISTS origin_address text,
  ADD COLUMN IF NOT EXISTS origin_latitude numeric,
  ADD COLUMN IF NOT EXISTS origin_longitude numeric,
  ADD COLUMN IF NOT EXISTS departure_time text,
  ADD COLUMN IF NOT EXISTS departure_date_offset text,
  ADD COLUMN IF NOT EXISTS departure_timezone text,
  ADD COLUMN IF NOT EXISTS destination_name text,
  ADD COLUMN IF NOT EXISTS destination_address text,
  ADD COLUMN IF NOT EXISTS destination_latitude numeric,
  ADD COLUMN IF NOT EXISTS destination_longitude numeric,
  ADD COLUMN IF NOT EXISTS arrival_time text,
  ADD COLUMN IF NOT EXISTS arrival_date_offset text,
  ADD COLUMN IF NOT EXISTS arrival_timezone text,
  ADD COLUMN IF NOT EXISTS estimated_duration_minutes integer,
  ADD COLUMN IF NOT EXISTS timezone_difference numeric,
  ADD COLUMN IF NOT EXISTS manual_duration_override boolean,
  ADD COLUMN IF NOT EXISTS linked_schedule_item_id text,
  ADD COLUMN IF NOT EXISTS details text,
  ADD COLUMN IF NOT EXISTS visibility_mode text,
  ADD COLUMN IF NOT EXISTS visible_user_ids jsonb,
  ADD COLUMN IF NOT EXISTS file_url text,
  ADD COLUMN IF NOT EXISTS file_name text,
  ADD COLUMN IF NOT EXISTS uploaded_by text;

CREATE INDEX IF NOT EXISTS tourvane_travel_info_venue_id_idx ON public.tourvane_travel_info (venue_id);

ALTER TABLE public.accommodations
  ADD COLUMN IF NOT EXISTS property_name text,
  ADD COLUMN IF NOT EXISTS address text,
  ADD COLUMN IF NOT EXISTS city text,
  ADD COLUMN IF NOT EXISTS country text,
  ADD COLUMN IF NOT EXISTS phone text,
  ADD COLUMN IF NOT EXISTS website text,
  ADD COLUMN IF NOT EXISTS booking_reference text,
  ADD COLUMN IF NOT EXISTS notes text,
  ADD COLUMN IF NOT EXISTS check_in_date text,
  ADD COLUMN IF NOT EXISTS check_out_date text,
  ADD COLUMN IF NOT EXISTS number_of_rooms integer,
  ADD COLUMN IF NOT EXISTS latitude numeric,
  ADD COLUMN IF NOT EXISTS longitude numeric,
  ADD COLUMN IF NOT EXISTS excluded_dates text,
  ADD COLUMN IF NOT EXISTS visibility_mode text,
  ADD COLUMN IF NOT EXISTS visible_user_ids jsonb;
