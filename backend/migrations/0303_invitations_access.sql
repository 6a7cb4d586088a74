-- An invitation carries the token of its join link: it is read by the managers
-- of the artist it names and by the address it invites, never by the artist's
-- other members; only the managers write it. Accepting and declining go
-- through the invitation procedures.
UPDATE tourvane_internal.access_rules
   SET owner_column = 'invited_email',
       read_rule = 'parent:manage owner super_admin',
       insert_rule = 'parent:manage super_admin',
       update_rule = 'parent:manage super_admin',
       delete_rule = 'parent:manage super_admin'
 WHERE table_name = 'invitations';
SELECT tourvane_internal.apply_access_rule('invitations');
