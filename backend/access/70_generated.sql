-- The generated policies, written again from their declarations by the
-- current generator (40_generator.sql) whenever any access file changed.
SELECT tourvane_internal.apply_access_rule(table_name) FROM tourvane_internal.access_rules ORDER BY table_name;
SELECT tourvane_internal.apply_day_sheet_section_policies();
