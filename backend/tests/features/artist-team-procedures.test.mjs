// rename_artist renames an artist with every copy of its name; team
// invitations are accepted and declined by the invited address only;
// find_user_id_by_email answers tour administrators one exact address.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { serviceClient, signedInUser, uid } from './support/backend.mjs';

const service = serviceClient();
const past = '2020-01-01T00:00:00.000Z';

async function insert(table, rows) {
  const { error } = await service.from(table).insert(rows);
  if (error) throw new Error(`${table}: ${error.message}`);
}

test('rename_artist: who may rename, blank and taken names, and every copy renamed and stamped', async () => {
  const [owner, admin, viewer, stranger, superAdmin] = await Promise.all(
    ['ren-owner', 'ren-admin', 'ren-viewer', 'ren-stranger', 'ren-super'].map((tag) => signedInUser(tag)));
  await insert('user_roles', { id: uid('role'), email: superAdmin.email, role: 'super_admin' });
  const artistId = uid('artist');
  const oldName = `Old ${artistId}`;
  const takenName = `Taken ${artistId}`;
  await insert('artists', [{ id: artistId, name: oldName, owner_email: owner.email }, { id: uid('artist'), name: takenName, owner_email: stranger.email }]);
  await insert('artist_members', { id: uid('m'), artist_id: artistId, user_id: admin.id, role: 'admin' });
  await insert('artist_permissions', { id: uid('g'), artist_id: artistId, artist_name: oldName, user_email: viewer.email, permission_level: 'viewer', updated_at: past });
  // Copies of the name, one of them with other case and blanks around it.
  const tourIds = [uid('tour'), uid('tour')];
  await insert('tours', [{ id: tourIds[0], name: 'A', artist_name: oldName, updated_at: past },
    { id: tourIds[1], name: 'B', artist_name: ` ${oldName.toUpperCase()} `, updated_at: past }]);
  const otherTour = uid('tour');
  await insert('tours', { id: otherTour, name: 'C', artist_name: takenName, updated_at: past });
  const crewId = uid('crew');
  await insert('crew_members', { id: crewId, artist_name: oldName, crew_name: 'Sam', updated_at: past });
  const requestId = uid('req');
  await insert('artist_access_requests', { id: requestId, artist_id: artistId, artist_name: oldName, updated_at: past });
  const invitationId = uid('inv');
  await insert('invitations', { id: invitationId, artist_id: artistId, artist_name: oldName, token: uid('tok'), updated_at: past });

  const rename = (user, name) => user.client.rpc('rename_artist', { p_artist_id: artistId, p_new_name: name });
  const refusals = [
    [viewer, 'Mine now', 'not_authorised'],
    [stranger, 'Mine now', 'not_authorised'],
    [owner, '   ', 'name_required'],
    [owner, ` ${takenName.toLowerCase()} `, 'name_taken'],
  ];
  for (const [user, name, code] of refusals) {
    const { error } = await rename(user, name);
    assert.match(error?.message ?? '', new RegExp(code), `${user.email} → ${name}`);
  }
  const unknown = await owner.client.rpc('rename_artist', { p_artist_id: uid('missing'), p_new_name: 'X' });
  assert.match(unknown.error.message, /not_authorised/);
  assert.equal((await service.from('artists').select('name').eq('id', artistId).single()).data.name, oldName);

  // Renaming to its own name in other case is no clash.
  assert.equal((await rename(admin, oldName.toUpperCase())).error, null);
  const newName = `New ${artistId}`;
  const done = await rename(owner, `  ${newName}  `);
  assert.equal(done.error, null);
  assert.equal(done.data, newName);
  assert.equal((await rename(superAdmin, newName)).error, null);

  const names = async (table, ids) => (await service.from(table).select('id,artist_name,updated_at').in('id', ids)).data;
  for (const [table, ids] of [['tours', tourIds], ['crew_members', [crewId]], ['artist_access_requests', [requestId]], ['invitations', [invitationId]]]) {
    for (const row of await names(table, ids)) {
      assert.equal(row.artist_name, newName, `${table} ${row.id}`);
      assert.ok(row.updated_at > past, `${table} ${row.id} stamped`);
    }
  }
  const grant = (await service.from('artist_permissions').select('artist_name').eq('artist_id', artistId)).data;
  assert.deepEqual(grant, [{ artist_name: newName }]);
  assert.deepEqual(await names('tours', [otherTour]), [{ id: otherTour, artist_name: takenName, updated_at: past }]);
  // The renamed owner still reaches the tours through the new name.
  assert.equal((await owner.client.from('tours').select('id').in('id', tourIds)).data.length, 2);
});

async function invitationSetup() {
  const [inviter, invitee, stranger] = await Promise.all(['inv-from', 'inv-to', 'inv-stranger'].map((tag) => signedInUser(tag)));
  await service.from('profiles').update({ full_name: 'Ivy Invitee' }).eq('id', invitee.id);
  const artistId = uid('artist');
  const artistName = `Invited ${artistId}`;
  await insert('artists', { id: artistId, name: artistName, owner_email: inviter.email });
  const teamId = uid('team');
  await insert('teams', { id: teamId, name: 'Inviter Team', owner_user_id: inviter.id, owner_email: inviter.email });
  const invite = async (fields = {}) => {
    const id = uid('inv');
    await insert('invitations', { id, team_id: teamId, invited_email: ` ${invitee.email.toUpperCase()} `, invited_role: 'editor',
      invited_by_user_id: inviter.id, invited_by_name: 'Inviter Name', token: uid('tok'), status: 'pending', artist_id: artistId,
      artist_name: artistName, allowed_modules: ['budgeting', 'merch'], ...fields });
    return id;
  };
  return { inviter, invitee, stranger, artistId, artistName, teamId, invite };
}

const inviterNotes = async (inviter) =>
  (await service.from('notifications').select('title,message,link').eq('user_id', inviter.id).order('created_at')).data;

test('accept_team_invitation from the join link: grant, membership, acceptance date, read marks and the inviter told', async () => {
  const { inviter, invitee, stranger, artistId, artistName, teamId, invite } = await invitationSetup();
  const id = await invite();
  const aboutArtist = uid('note');
  const other = uid('note');
  await insert('notifications', [{ id: aboutArtist, user_id: invitee.id, title: 'Artist Access Invitation', message: `Ann invited you to ${artistName}` },
    { id: other, user_id: invitee.id, title: 'Other', message: 'Something else' }]);

  const refused = await stranger.client.rpc('accept_team_invitation', { p_invitation_id: id, p_source: 'join_team' });
  assert.match(refused.error.message, /invitation_not_found/);
  const badSource = await invitee.client.rpc('accept_team_invitation', { p_invitation_id: id, p_source: 'elsewhere' });
  assert.ok(badSource.error);
  assert.equal((await service.from('invitations').select('status').eq('id', id).single()).data.status, 'pending');

  const accepted = await invitee.client.rpc('accept_team_invitation', { p_invitation_id: id, p_source: 'join_team' });
  assert.equal(accepted.error, null);
  const row = (await service.from('invitations').select('status,accepted_at,accepted_date').eq('id', id).single()).data;
  assert.equal(row.status, 'accepted');
  assert.equal(row.accepted_at, null);
  assert.ok(row.accepted_date);
  const grants = (await service.from('artist_permissions')
    .select('user_email,user_name,user_id,artist_name,permission_level,allowed_modules,assigned_by_email').eq('artist_id', artistId)).data;
  assert.deepEqual(grants, [{ user_email: invitee.email, user_name: 'Ivy Invitee', user_id: invitee.id, artist_name: artistName,
    permission_level: 'editor', allowed_modules: ['budgeting', 'merch'], assigned_by_email: inviter.email }]);
  const members = (await service.from('team_members').select('user_id,user_email,member_role,invited_by_user_id').eq('team_id', teamId)).data;
  assert.deepEqual(members, [{ user_id: invitee.id, user_email: invitee.email, member_role: 'editor', invited_by_user_id: inviter.id }]);
  const marks = (await service.from('notifications').select('id,is_read').in('id', [aboutArtist, other]).order('id')).data;
  assert.deepEqual(Object.fromEntries(marks.map((n) => [n.id, n.is_read])), { [aboutArtist]: true, [other]: false });
  assert.deepEqual(await inviterNotes(inviter), [{ title: 'Invite Accepted', message: `${invitee.email} accepted your team invite`, link: '/user-management' }]);
  // The grant gives the invitee the artist.
  assert.equal((await invitee.client.from('artists').select('id').eq('id', artistId)).data.length, 1);

  const twice = await invitee.client.rpc('accept_team_invitation', { p_invitation_id: id, p_source: 'join_team' });
  assert.match(twice.error.message, /invitation_not_pending/);
  assert.equal((await service.from('artist_permissions').select('id').eq('artist_id', artistId)).data.length, 1);
});

test('accept_team_invitation from the invitations page and decline_team_invitation', async () => {
  const { inviter, invitee, stranger, artistName, invite } = await invitationSetup();
  const first = await invite({ allowed_modules: null, invited_role: 'viewer' });
  const second = await invite();

  assert.equal((await invitee.client.rpc('accept_team_invitation', { p_invitation_id: first, p_source: 'invites' })).error, null);
  const row = (await service.from('invitations').select('status,accepted_at,accepted_date').eq('id', first).single()).data;
  assert.equal(row.status, 'accepted');
  assert.ok(row.accepted_at);
  assert.equal(row.accepted_date, null);
  const grant = (await service.from('artist_permissions').select('permission_level,allowed_modules').eq('user_email', invitee.email).single()).data;
  assert.deepEqual(grant, { permission_level: 'viewer', allowed_modules: ['budgeting', 'on_the_road', 'tourvane'] });

  assert.match((await stranger.client.rpc('decline_team_invitation', { p_invitation_id: second })).error.message, /invitation_not_found/);
  assert.equal((await invitee.client.rpc('decline_team_invitation', { p_invitation_id: second })).error, null);
  assert.equal((await service.from('invitations').select('status').eq('id', second).single()).data.status, 'declined');
  assert.match((await invitee.client.rpc('accept_team_invitation', { p_invitation_id: second, p_source: 'invites' })).error.message,
    /invitation_not_pending/);
  assert.deepEqual((await inviterNotes(inviter)).map(({ title, message }) => ({ title, message })), [
    { title: 'Invitation Accepted', message: `Ivy Invitee accepted access to ${artistName}` },
    { title: 'Invite Declined', message: `${invitee.email} declined your team invite` },
  ]);
});

test('find_user_id_by_email answers tour administrators the id of one exact address of their own people', async () => {
  const [tourAdmin, nobody, target, outsider] = await Promise.all(['find-admin', 'find-nobody', 'find-target', 'find-outsider'].map((tag) => signedInUser(tag)));
  const tour = uid('tour');
  await insert('tours', { id: tour, name: 'Own tour', created_by: tourAdmin.id });
  await insert('tour_members', { id: uid('tm'), tour_id: tour, user_id: target.id, tour_role: 'viewer' });
  const find = (user, email) => user.client.rpc('find_user_id_by_email', { p_email: email });
  assert.equal((await find(tourAdmin, `  ${target.email.toUpperCase()} `)).data, target.id);
  assert.equal((await find(tourAdmin, `nobody-${uid()}@example.test`)).data, null);
  // An account the administrator does not work with answers exactly as no account does.
  assert.deepEqual(await find(tourAdmin, outsider.email).then((a) => [a.data, a.error]), [null, null]);
  assert.equal((await find(tourAdmin, target.email.slice(0, 6) + '%')).data, null);
  assert.match((await find(nobody, target.email)).error.message, /not_authorised/);
});
