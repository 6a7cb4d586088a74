-- Bookings: the values a booking starts with when its writer leaves them out.
-- Who reads and writes bookings is the tour's rule (viewers read, editors write).
ALTER TABLE public.advance_bookings
  ALTER COLUMN status SET DEFAULT 'confirmed',
  ALTER COLUMN number_of_rooms SET DEFAULT 1,
  ALTER COLUMN passengers SET DEFAULT '[]'::jsonb,
  ALTER COLUMN ai_parsed SET DEFAULT false;
