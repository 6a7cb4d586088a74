-- Private realtime channels: who may join one (and so hear its broadcasts and
-- presence). A private channel's name ends with the id of a tour or artist
-- ("tour-<id>", "advance-messages-<id>" …); its members are the people who
-- read that record. A name that ends with no such id admits nobody.
--
-- Applied after the migrations whenever its text changed (see 10_caller.sql).

-- Whether the signed-in caller may join the private channel of that name: it ends with the id of an existing
-- tour or artist the caller reads (a super administrator joins any).
CREATE OR REPLACE FUNCTION tourvane.may_join_private_channel(p_channel text)
 RETURNS boolean LANGUAGE sql STABLE SET search_path TO 'pg_catalog' AS $function$
  SELECT tourvane.my_id() IS NOT NULL AND r.id IS NOT NULL
     AND (r.id IN (SELECT tourvane.tour_ids_at(1)) OR r.id IN (SELECT tourvane.artist_ids_at(1))
          OR coalesce(tourvane.is_super_admin(), false))
     AND (EXISTS (SELECT 1 FROM public.tours t WHERE t.id = r.id)
          OR EXISTS (SELECT 1 FROM public.artists a WHERE a.id = r.id))
  FROM (SELECT substring(p_channel FROM '([0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12})$') AS id) r
$function$;
SELECT tourvane_internal.open_routines('authenticated, service_role', 'tourvane.may_join_private_channel(text)');
