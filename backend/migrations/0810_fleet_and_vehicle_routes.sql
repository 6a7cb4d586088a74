-- The artist's vehicle library, the tour's fleet with frozen snapshots, and
-- one row per vehicle on a road leg carrying that vehicle's truck route.
--
-- A leg's vehicle rows belong to the leg's tour: the tour is taken from the
-- leg on every write (whatever the writer sent; the front end sends none), and
-- the fleet row must be of that same tour. The tour's viewers read them and its editors write them.
-- Library and fleet rows are reached through their artist or tour only: having
-- created a row opens nothing to someone who cannot edit there.
ALTER TABLE public.artist_vehicles
  ADD COLUMN IF NOT EXISTS name text,
  ADD COLUMN IF NOT EXISTS vehicle_reg text,
  ADD COLUMN IF NOT EXISTS vehicle_type text DEFAULT 'van',
  ADD COLUMN IF NOT EXISTS height_m numeric,
  ADD COLUMN IF NOT EXISTS width_m numeric,
  ADD COLUMN IF NOT EXISTS length_m numeric,
  ADD COLUMN IF NOT EXISTS weight_t numeric,
  ADD COLUMN IF NOT EXISTS axles numeric,
  ADD COLUMN IF NOT EXISTS has_trailer boolean DEFAULT false,
  ADD COLUMN IF NOT EXISTS default_avoid_tolls boolean DEFAULT false,
  ADD COLUMN IF NOT EXISTS default_avoid_motorways boolean DEFAULT false,
  ADD COLUMN IF NOT EXISTS default_avoid_ferries boolean DEFAULT false,
  ADD COLUMN IF NOT EXISTS is_archived boolean DEFAULT false;

ALTER TABLE public.tour_fleet
  ADD COLUMN IF NOT EXISTS artist_vehicle_id text,
  ADD COLUMN IF NOT EXISTS snapshot jsonb;

ALTER TABLE public.travel_leg_vehicles
  ADD COLUMN IF NOT EXISTS travel_info_id text,
  ADD COLUMN IF NOT EXISTS tour_fleet_id text,
  ADD COLUMN IF NOT EXISTS avoid_tolls boolean DEFAULT false,
  ADD COLUMN IF NOT EXISTS avoid_motorways boolean DEFAULT false,
  ADD COLUMN IF NOT EXISTS avoid_ferries boolean DEFAULT false,
  ADD COLUMN IF NOT EXISTS route_polyline text,
  ADD COLUMN IF NOT EXISTS route_duration_sec numeric,
  ADD COLUMN IF NOT EXISTS route_distance_m numeric,
  ADD COLUMN IF NOT EXISTS route_warnings jsonb,
  ADD COLUMN IF NOT EXISTS route_fetched_at timestamptz;

CREATE INDEX IF NOT EXISTS travel_leg_vehicles_travel_info_id_idx ON public.travel_leg_vehicles (travel_info_id);
CREATE INDEX IF NOT EXISTS travel_leg_vehicles_tour_fleet_id_idx ON public.travel_leg_vehicles (tour_fleet_id);

ALTER TABLE public.venues
  ADD COLUMN IF NOT EXISTS latitude numeric,
  ADD COLUMN IF NOT EXISTS longitude numeric,
  ADD COLUMN IF NOT EXISTS nearby_places jsonb DEFAULT '[]'::jsonb,
  ADD COLUMN IF NOT EXISTS nearby_places_fetched_at timestamptz;

-- ---------------------------------------------------------------- a leg's vehicle rows follow the leg's tour
CREATE FUNCTION tourvane_internal.place_leg_vehicle() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  leg_tour text;
  fleet_tour text;
  fleet_found boolean;
BEGIN
  SELECT tour_id INTO leg_tour FROM public.tourvane_travel_info WHERE id = NEW.travel_info_id;
  IF FOUND THEN
    NEW.tour_id := leg_tour;
  END IF;
  SELECT tour_id, true INTO fleet_tour, fleet_found FROM public.tour_fleet WHERE id = NEW.tour_fleet_id;
  IF fleet_found AND fleet_tour IS DISTINCT FROM NEW.tour_id THEN
    RAISE EXCEPTION 'the fleet vehicle and the leg must belong to the same tour' USING ERRCODE = '42501';
  END IF;
  RETURN NEW;
END
$$;

CREATE TRIGGER place_leg_vehicle BEFORE INSERT OR UPDATE ON public.travel_leg_vehicles
  FOR EACH ROW EXECUTE FUNCTION tourvane_internal.place_leg_vehicle();

UPDATE tourvane_internal.access_rules
SET read_rule = 'parent:view super_admin',
    insert_rule = 'parent:edit super_admin',
    update_rule = 'parent:edit super_admin',
    delete_rule = 'parent:edit super_admin'
WHERE table_name IN ('travel_leg_vehicles', 'tour_fleet', 'artist_vehicles');

SELECT tourvane_internal.apply_access_rule(table_name)
FROM tourvane_internal.access_rules
WHERE table_name IN ('travel_leg_vehicles', 'tour_fleet', 'artist_vehicles');

-- ---------------------------------------------------------------- nearby places added by users
-- Checked and capped: a known category, a name, and short texts.
CREATE OR REPLACE FUNCTION public.append_venue_nearby_place(p_venue_id text, p_place jsonb) RETURNS jsonb
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  place_name text;
  category text;
  v public.venues;
BEGIN
  IF tourvane.my_id() IS NULL THEN
    RAISE EXCEPTION 'not_authenticated' USING ERRCODE = '42501';
  END IF;
  IF jsonb_typeof(p_place) IS DISTINCT FROM 'object' THEN
    RAISE EXCEPTION 'name_required' USING ERRCODE = '22023';
  END IF;
  place_name := left(nullif(btrim(p_place ->> 'name'), ''), 120);
  category := btrim(p_place ->> 'category');
  IF place_name IS NULL THEN
    RAISE EXCEPTION 'name_required' USING ERRCODE = '22023';
  END IF;
  IF category IS NULL OR NOT (category = ANY (tourvane_internal.nearby_categories())) THEN
    RAISE EXCEPTION 'invalid_category' USING ERRCODE = '22023';
  END IF;
  UPDATE public.venues
  SET nearby_places = coalesce(nearby_places, '[]'::jsonb) || jsonb_build_array(jsonb_build_object(
        'id', 'user-' || gen_random_uuid()::text, 'name', place_name,
        'address', left(nullif(btrim(p_place ->> 'address'), ''), 300), 'lat', NULL, 'lng', NULL, 'category', category,
        'distance_m', NULL, 'rating', NULL, 'source', 'user', 'notes', left(nullif(btrim(p_place ->> 'notes'), ''), 500),
        'added_by', tourvane.my_id())),
      updated_at = now()
  WHERE id = p_venue_id RETURNING * INTO v;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'venue_not_found' USING ERRCODE = 'P0002';
  END IF;
  RETURN to_jsonb(v);
END
$$;
