-- The shared venue cache (global_venue_details) answers every tenant's
-- lookups, so only the server (from a places provider's answer) and super
-- administrators change it. Signed-in users read it as before.
UPDATE tourvane_internal.access_rules
SET insert_rule = 'super_admin', update_rule = 'super_admin', delete_rule = 'super_admin'
WHERE table_name = 'global_venue_details';
SELECT tourvane_internal.apply_access_rule('global_venue_details');
