-- The tour map draws each hop in the style of how the party travelled: the
-- travel legs of the days carry their type.
ALTER TABLE public.tourvane_travel_info
  ADD COLUMN IF NOT EXISTS travel_type text;
