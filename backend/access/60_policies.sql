-- The hand-written policies: the tables declared `by_hand` in
-- tourvane_internal.access_rules, whose rules the generator's tokens cannot
-- say (still checked against their declaration by the access matrix test),
-- and stored objects. Each table's policies are dropped and written again
-- here in their final form (row-independent terms first, kept answers read
-- inline), from the generator's terms (40_generator.sql): super_admin_term,
-- parent_reached, home_reached, names_me.
--
-- Applied after the migrations whenever its text changed (see 10_caller.sql).

DO $policies$
DECLARE
  super_admin text := tourvane_internal.super_admin_term();
  me text := '(SELECT tourvane.my_id())';
  my_email text := '(SELECT tourvane.my_email())';
  artist_viewer text := tourvane_internal.parent_reached('artist_id', 1);
  artist_editor text := tourvane_internal.parent_reached('artist_id', 3);
  artist_manager text := tourvane_internal.parent_reached('artist_id', 4);
  tour_viewer text := tourvane_internal.parent_reached('tour_id', 1);
  tour_manager text := tourvane_internal.parent_reached('tour_id', 4);
  artist_managed text := tourvane_internal.home_reached(ARRAY['artist_id', 'artist_name'], 4);
  named_artist_managed text;
  creator text := tourvane_internal.names_me('created_by');
  memberships text;
  condition text;
  writing text;
BEGIN
  -- Bank details: the artist's owner and admins (and super administrators, who administer every artist).
  PERFORM tourvane_internal.drop_policies('artist_bank_details');
  PERFORM tourvane_internal.write_policy('artist_bank_details', 'manage', 'ALL', artist_manager, artist_manager);

  -- Memberships (artist and tour alike): viewers of the parent read them, its managers write them; the
  -- member reads and leaves their own, the invited address reads its invitation and claims it
  -- (guard_membership_claim keeps a claim to the user id alone).
  FOREACH memberships IN ARRAY ARRAY['artist_members', 'tour_members'] LOOP
    writing := CASE memberships WHEN 'artist_members' THEN artist_manager ELSE tour_manager END;
    PERFORM tourvane_internal.drop_policies(memberships);
    PERFORM tourvane_internal.write_policy(memberships, 'delete', 'DELETE', format('%s OR user_id = %s', writing, me));
    PERFORM tourvane_internal.write_policy(memberships, 'insert', 'INSERT', NULL, writing);
    PERFORM tourvane_internal.write_policy(memberships, 'read', 'SELECT',
      format('%s OR user_id = %s OR lower(invited_email) = %s',
             CASE memberships WHEN 'artist_members' THEN artist_viewer ELSE tour_viewer END, me, my_email));
    PERFORM tourvane_internal.write_policy(memberships, 'update', 'UPDATE',
      format('%s OR (user_id IS NULL AND lower(invited_email) = %s)', writing, my_email),
      format('%s OR user_id = %s', writing, me));
  END LOOP;

  -- Artists: the owner creates and deletes one, its editors change it (guard_artist_keys keeps the owner
  -- and the name to the owner), everyone who reaches it reads it.
  condition := format('%s OR lower(owner_email) = %s', super_admin, my_email);
  PERFORM tourvane_internal.drop_policies('artists');
  PERFORM tourvane_internal.write_policy('artists', 'delete', 'DELETE', condition);
  PERFORM tourvane_internal.write_policy('artists', 'insert', 'INSERT', NULL, condition);
  PERFORM tourvane_internal.write_policy('artists', 'read', 'SELECT',
    format('lower(owner_email) = %s OR id IN (SELECT tourvane.artist_ids_at(1))', my_email));
  PERFORM tourvane_internal.write_policy('artists', 'update', 'UPDATE', 'id IN (SELECT tourvane.artist_ids_at(3))',
                                         'id IN (SELECT tourvane.artist_ids_at(3))');

  -- Invitations: read by the team's owner, the managers of the artist it names and the address it
  -- invites. A team's invitation is written by the team's owner, one to an artist alone by the artist's
  -- managers; either way only for an artist the writer manages (invitation_artist_managed).
  condition := format('%s OR CASE WHEN team_id IS NULL THEN %s ELSE tourvane.owns_team(team_id) END', super_admin, artist_managed);
  writing := format('%s OR (CASE WHEN team_id IS NULL THEN artist_id IS NOT NULL OR tourvane.artist_key(artist_name) IS NOT NULL '
                    'ELSE tourvane.owns_team(team_id) END AND tourvane_internal.invitation_artist_managed(artist_id, artist_name))',
                    super_admin);
  PERFORM tourvane_internal.drop_policies('invitations');
  PERFORM tourvane_internal.write_policy('invitations', 'delete', 'DELETE', condition);
  PERFORM tourvane_internal.write_policy('invitations', 'insert', 'INSERT', NULL, writing);
  PERFORM tourvane_internal.write_policy('invitations', 'read', 'SELECT',
    format('%s OR tourvane.owns_team(team_id) OR %s OR tourvane.is_my_address(invited_email)', super_admin, artist_managed));
  PERFORM tourvane_internal.write_policy('invitations', 'update', 'UPDATE', condition, writing);

  -- Messages: the recipient (the support inbox's administrators for messages to "admin") reads, answers
  -- and removes them, the sender reads them; anyone signed in writes one, naming only a tour they see
  -- (guard_message fixes the sender and what changes).
  condition := '(recipient_email IS DISTINCT FROM ''admin'' AND tourvane.is_my_address(recipient_email)) '
               'OR (recipient_email = ''admin'' AND (SELECT tourvane.is_support_admin()))';
  PERFORM tourvane_internal.drop_policies('messages');
  PERFORM tourvane_internal.write_policy('messages', 'delete', 'DELETE', condition);
  PERFORM tourvane_internal.write_policy('messages', 'insert', 'INSERT', NULL, format('tour_id IS NULL OR %s', tour_viewer));
  PERFORM tourvane_internal.write_policy('messages', 'read', 'SELECT', format('tourvane.is_my_address(sender_email) OR %s', condition));
  PERFORM tourvane_internal.write_policy('messages', 'update', 'UPDATE', condition, condition);

  -- Organisations and their memberships: administrators of the organisation (and its creator) manage
  -- it, its members read it; a member reads their own membership.
  condition := format('%s OR organisation_id IN (SELECT tourvane.my_organisation_ids(true))', super_admin);
  PERFORM tourvane_internal.drop_policies('organisation_members');
  PERFORM tourvane_internal.write_policy('organisation_members', 'read', 'SELECT',
    format('%s OR user_id = %s OR organisation_id IN (SELECT tourvane.my_organisation_ids(true))', super_admin, me));
  PERFORM tourvane_internal.write_policy('organisation_members', 'write', 'ALL', condition, condition);
  condition := format('%s OR id IN (SELECT tourvane.my_organisation_ids(true)) OR created_by = %s OR lower(created_by) = %s',
                      super_admin, me, my_email);
  PERFORM tourvane_internal.drop_policies('organisations');
  PERFORM tourvane_internal.write_policy('organisations', 'read', 'SELECT',
    format('%s OR id IN (SELECT tourvane.my_organisation_ids(false)) OR created_by = %s OR lower(created_by) = %s',
           super_admin, me, my_email));
  PERFORM tourvane_internal.write_policy('organisations', 'write', 'ALL', condition, condition);

  -- Profiles: everyone reads their own and their colleagues' (privileged users every one), writes their
  -- own; privileged users change other people's (guard_profile_privileges keeps roles to super
  -- administrators).
  condition := format('%s OR id = %s', super_admin, me);
  PERFORM tourvane_internal.drop_policies('profiles');
  PERFORM tourvane_internal.write_policy('profiles', 'delete', 'DELETE', super_admin);
  PERFORM tourvane_internal.write_policy('profiles', 'insert', 'INSERT', NULL, condition);
  writing := format('id IS DISTINCT FROM %s AND (SELECT tourvane.is_privileged())', me);
  PERFORM tourvane_internal.write_policy('profiles', 'manage_others', 'UPDATE', writing, writing);
  PERFORM tourvane_internal.write_policy('profiles', 'read', 'SELECT',
    format('(SELECT tourvane.is_privileged()) OR id = %s OR id IN (SELECT tourvane.colleague_ids())', me));
  PERFORM tourvane_internal.write_policy('profiles', 'update', 'UPDATE', condition, condition);

  -- Recorded push messages: their sender reads them; the server alone writes them.
  PERFORM tourvane_internal.drop_policies('push_messages');
  PERFORM tourvane_internal.write_policy('push_messages', 'read', 'SELECT', format('%s OR sender_user_id = %s', super_admin, me));

  -- Rider packs: a pack belongs to its artist (by id, else by name), else to its tour, else to its
  -- creator; that parent's viewers read it, its editors and platform administrators write it.
  condition := format('%s OR (SELECT tourvane.is_platform_admin()) OR %s', super_admin, tourvane_internal.rider_pack_home_condition(3));
  writing := format('(%s) AND %s', condition, tourvane_internal.rider_pack_parents_visible());
  PERFORM tourvane_internal.drop_policies('rider_packs');
  PERFORM tourvane_internal.write_policy('rider_packs', 'delete', 'DELETE', condition);
  PERFORM tourvane_internal.write_policy('rider_packs', 'insert', 'INSERT', NULL, writing);
  PERFORM tourvane_internal.write_policy('rider_packs', 'read', 'SELECT',
    format('%s OR %s', super_admin, tourvane_internal.rider_pack_home_condition(1)));
  PERFORM tourvane_internal.write_policy('rider_packs', 'update', 'UPDATE', condition, writing);

  -- Teams and their members: the team's owner manages both; a member reads and leaves their own row,
  -- an invited address reads the team it is invited to.
  condition := format('%s OR tourvane.owns_team(team_id)', super_admin);
  PERFORM tourvane_internal.drop_policies('team_members');
  PERFORM tourvane_internal.write_policy('team_members', 'delete', 'DELETE',
    format('%s OR tourvane.is_me(COALESCE(user_id, created_by))', condition));
  PERFORM tourvane_internal.write_policy('team_members', 'insert', 'INSERT', NULL, condition);
  PERFORM tourvane_internal.write_policy('team_members', 'read', 'SELECT',
    format('%s OR tourvane.is_me(COALESCE(user_id, created_by))', condition));
  PERFORM tourvane_internal.write_policy('team_members', 'update', 'UPDATE', condition, condition);
  condition := format('%s OR tourvane.is_me(COALESCE(owner_user_id, created_by))', super_admin);
  PERFORM tourvane_internal.drop_policies('teams');
  PERFORM tourvane_internal.write_policy('teams', 'delete', 'DELETE', condition);
  PERFORM tourvane_internal.write_policy('teams', 'insert', 'INSERT', NULL, condition);
  PERFORM tourvane_internal.write_policy('teams', 'read', 'SELECT', format('%s OR tourvane.invited_to_team(id)', condition));
  PERFORM tourvane_internal.write_policy('teams', 'update', 'UPDATE', condition, condition);

  -- Tours: placed by their artist_id alone (a name never opens a tour); the artist's managers create and
  -- delete them, a tour of no artist is its creator's; everyone the tour admits reads it, its editors (and
  -- the merch module's writers, kept to the merch columns) change it.
  named_artist_managed := format('CASE WHEN artist_id IS NOT NULL THEN %s WHEN tourvane.artist_key(artist_name) IS NOT NULL THEN false '
                                 'ELSE %s END', artist_manager, creator);
  PERFORM tourvane_internal.drop_policies('tours');
  PERFORM tourvane_internal.write_policy('tours', 'delete', 'DELETE',
    format('%s OR (SELECT tourvane.is_platform_admin()) OR %s', super_admin, named_artist_managed));
  PERFORM tourvane_internal.write_policy('tours', 'insert', 'INSERT', NULL,
    format('%s OR (SELECT tourvane.is_platform_admin()) '
           'OR ((artist_id IS NOT NULL OR tourvane.artist_key(artist_name) IS NOT NULL) '
           'AND (artist_id IS NULL OR %s OR NOT tourvane.artist_exists(artist_id)) '
           'AND (tourvane.artist_key(artist_name) IS NULL OR tourvane.artist_key(artist_name) IN (SELECT tourvane.artist_keys_at(4)))) '
           'OR (artist_id IS NULL AND tourvane.artist_key(artist_name) IS NULL AND %s)', super_admin, artist_manager, creator));
  PERFORM tourvane_internal.write_policy('tours', 'read', 'SELECT',
    format('%s OR id IN (SELECT tourvane.tour_ids_at(1)) OR CASE WHEN artist_id IS NOT NULL THEN %s '
           'WHEN tourvane.artist_key(artist_name) IS NOT NULL THEN false ELSE %s END', super_admin, artist_viewer, creator));
  PERFORM tourvane_internal.write_policy('tours', 'update', 'UPDATE', 'id IN (SELECT tourvane.tour_ids_at(3))',
                                         'id IN (SELECT tourvane.tour_ids_at(3))');
  PERFORM tourvane_internal.write_policy('tours', 'update_merch', 'UPDATE', 'id IN (SELECT tourvane.merch_tour_ids())',
                                         'id IN (SELECT tourvane.merch_tour_ids())');

  -- Roles: super administrators write them; everyone reads the roles of their own address.
  PERFORM tourvane_internal.drop_policies('user_roles');
  PERFORM tourvane_internal.write_policy('user_roles', 'read', 'SELECT', format('%s OR lower(email) = %s', super_admin, my_email));
  PERFORM tourvane_internal.write_policy('user_roles', 'write', 'ALL', super_admin, super_admin);

  -- The venue directory: everyone reads it, anyone signed in adds a venue.
  PERFORM tourvane_internal.drop_policies('venues');
  PERFORM tourvane_internal.write_policy('venues', 'insert', 'INSERT', NULL, 'true');
  PERFORM tourvane_internal.write_policy('venues', 'read', 'SELECT', 'true', NULL, 'anon, authenticated');
END
$policies$;

-- ---------------------------------------------------------------- storage.buckets
DROP POLICY IF EXISTS buckets_readable ON storage.buckets;
CREATE POLICY buckets_readable ON storage.buckets FOR SELECT TO public
  USING (true);

-- ---------------------------------------------------------------- storage.objects
-- A folder's record decides (30_storage.sql): its readers read the files, its editors (level 3) store,
-- replace and remove them, and nobody else writes there; a file in no record's folder is its uploader's.
-- Public buckets are read by everyone; a file a record names is read by that record's readers.
DROP POLICY IF EXISTS objects_folder_delete ON storage.objects;
CREATE POLICY objects_folder_delete ON storage.objects AS RESTRICTIVE FOR DELETE TO authenticated
  USING (storage.may_write_folder(bucket_id, name));
DROP POLICY IF EXISTS objects_folder_editor_delete ON storage.objects;
CREATE POLICY objects_folder_editor_delete ON storage.objects FOR DELETE TO authenticated
  USING (storage.reaches_folder(storage.object_folder(bucket_id, name), 3));
DROP POLICY IF EXISTS objects_folder_editor_update ON storage.objects;
CREATE POLICY objects_folder_editor_update ON storage.objects FOR UPDATE TO authenticated
  USING (storage.reaches_folder(storage.object_folder(bucket_id, name), 3))
  WITH CHECK (storage.reaches_folder(storage.object_folder(bucket_id, name), 3));
DROP POLICY IF EXISTS objects_folder_insert ON storage.objects;
CREATE POLICY objects_folder_insert ON storage.objects AS RESTRICTIVE FOR INSERT TO authenticated
  WITH CHECK (storage.may_write_folder(bucket_id, name));
DROP POLICY IF EXISTS objects_folder_read ON storage.objects;
CREATE POLICY objects_folder_read ON storage.objects FOR SELECT TO authenticated
  USING (storage.reaches_folder(storage.object_folder(bucket_id, name), 1));
DROP POLICY IF EXISTS objects_folder_update ON storage.objects;
CREATE POLICY objects_folder_update ON storage.objects AS RESTRICTIVE FOR UPDATE TO authenticated
  USING (storage.may_write_folder(bucket_id, name))
  WITH CHECK (storage.may_write_folder(bucket_id, name));
DROP POLICY IF EXISTS objects_owner_delete ON storage.objects;
CREATE POLICY objects_owner_delete ON storage.objects FOR DELETE TO authenticated
  USING (owner = auth.uid()::text);
DROP POLICY IF EXISTS objects_owner_insert ON storage.objects;
CREATE POLICY objects_owner_insert ON storage.objects FOR INSERT TO authenticated
  WITH CHECK (owner = auth.uid()::text AND bucket_id = ANY (ARRAY['uploads', 'attachments', 'venue-specs']));
DROP POLICY IF EXISTS objects_owner_read ON storage.objects;
CREATE POLICY objects_owner_read ON storage.objects FOR SELECT TO authenticated
  USING (owner = auth.uid()::text);
DROP POLICY IF EXISTS objects_owner_update ON storage.objects;
CREATE POLICY objects_owner_update ON storage.objects FOR UPDATE TO authenticated
  USING (owner = auth.uid()::text)
  WITH CHECK (owner = auth.uid()::text);
DROP POLICY IF EXISTS objects_public_read ON storage.objects;
CREATE POLICY objects_public_read ON storage.objects FOR SELECT TO public
  USING (storage.bucket_is_public(bucket_id));
-- objects_referenced_read: one test a registered address column (tourvane_internal.file_references).
SELECT tourvane_internal.apply_file_references();
DROP POLICY IF EXISTS objects_super_admin ON storage.objects;
CREATE POLICY objects_super_admin ON storage.objects FOR ALL TO authenticated
  USING ((SELECT k.k FROM tourvane.kept_super_admin() k(k)))
  WITH CHECK ((SELECT k.k FROM tourvane.kept_super_admin() k(k)));
DROP POLICY IF EXISTS objects_venue_specs_insert ON storage.objects;
CREATE POLICY objects_venue_specs_insert ON storage.objects AS RESTRICTIVE FOR INSERT TO authenticated
  WITH CHECK (bucket_id <> 'venue-specs' OR storage.venue_spec_allowed(name, content_type));
DROP POLICY IF EXISTS objects_venue_specs_update ON storage.objects;
CREATE POLICY objects_venue_specs_update ON storage.objects AS RESTRICTIVE FOR UPDATE TO authenticated
  USING (true)
  WITH CHECK (bucket_id <> 'venue-specs' OR storage.venue_spec_allowed(name, content_type));
