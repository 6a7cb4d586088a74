-- Every new tour is now linked to every module when it is created (whichever page creates it), and the
-- modules dialog narrows that. Tours made before without any link (the artist page wrote none, and a
-- module page's dialog closed without saving left none) get the same links, so that they appear in
-- the module lists of everyone who may use those modules for their artist. A tour with any link keeps
-- the modules chosen for it.
INSERT INTO public.tour_module_links (id, tour_id, module_name, enabled_at, enabled_by)
SELECT gen_random_uuid()::text, t.id, m.module_name, now(), NULL
FROM public.tours t
CROSS JOIN (VALUES ('budgeting'), ('on_the_road'), ('tourvane'), ('merch')) AS m(module_name)
WHERE NOT EXISTS (SELECT 1 FROM public.tour_module_links l WHERE l.tour_id = t.id);
