-- Travel legs and stays: the tour's viewers read them, its editors write them,
-- and being a row's creator opens nothing (a leg or stay naming no tour or show
-- date reaches nobody but super administrators). Rows shown to selected users
-- only are read by those users and by the tour's editors (the visibility rule
-- written for every day-sheet table with visibility_mode and visible_user_ids).
UPDATE tourvane_internal.access_rules
SET read_rule = 'parent:view super_admin',
    insert_rule = 'parent:edit super_admin',
    update_rule = 'parent:edit super_admin',
    delete_rule = 'parent:edit super_admin'
WHERE table_name IN ('tourvane_travel_info', 'accommodations');

SELECT tourvane_internal.apply_access_rule(table_name)
FROM tourvane_internal.access_rules
WHERE table_name IN ('tourvane_travel_info', 'accommodations');
