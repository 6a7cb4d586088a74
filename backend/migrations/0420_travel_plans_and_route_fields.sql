-- The travel plans of a tour (one journey of one person) and the show-date
-- fields the venue editor and the route map read and write. The show-date
-- columns may already exist; each is added only when missing.
ALTER TABLE public.travel_plans
  ADD COLUMN IF NOT EXISTS crew_name text,
  ADD COLUMN IF NOT EXISTS travel_method text,
  ADD COLUMN IF NOT EXISTS departs_from text,
  ADD COLUMN IF NOT EXISTS arrives_to text,
  ADD COLUMN IF NOT EXISTS departs_at text,
  ADD COLUMN IF NOT EXISTS arrives_at text,
  ADD COLUMN IF NOT EXISTS provider text,
  ADD COLUMN IF NOT EXISTS carrier_number text,
  ADD COLUMN IF NOT EXISTS booking_ref text,
  ADD COLUMN IF NOT EXISTS notes text;

ALTER TABLE public.tour_dates
  ADD COLUMN IF NOT EXISTS name text,
  ADD COLUMN IF NOT EXISTS city text,
  ADD COLUMN IF NOT EXISTS country text,
  ADD COLUMN IF NOT EXISTS address text,
  ADD COLUMN IF NOT EXISTS latitude numeric,
  ADD COLUMN IF NOT EXISTS longitude numeric,
  ADD COLUMN IF NOT EXISTS day_type text,
  ADD COLUMN IF NOT EXISTS "order" numeric,
  ADD COLUMN IF NOT EXISTS venue_name text,
  ADD COLUMN IF NOT EXISTS venue_city text;
