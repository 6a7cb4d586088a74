-- The travel plans of a tour (one journey of one person).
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

