import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { anonClient, joinByInvitation, must, serviceClient, signedInUser, uid } from './support/backend.mjs';

let alice;
let bob;
let aliceArtist;
let aliceTour;

before(async () => {
  [alice, bob] = await Promise.all([signedInUser('alice'), signedInUser('bob')]);
  aliceArtist = uid('artist');
  aliceTour = uid('tour');
  assert.equal((await alice.client.from('artists').insert({ id: aliceArtist, name: `Alice ${aliceArtist}`, owner_email: alice.email })).error, null);
  assert.equal((await alice.client.from('tours').insert({ id: aliceTour, name: 'Alice tour', artist_id: aliceArtist })).error, null);
  assert.equal((await alice.client.from('expenses').insert({ id: uid('exp'), tour_id: aliceTour, amount: 5 })).error, null);
  assert.equal((await alice.client.from('tour_dates').insert({ id: uid('day'), tour_id: aliceTour, date: '2026-07-01', name: 'Alice day' })).error, null);
});

test('anonymous callers see nothing and change nothing', async () => {
  const anon = anonClient();
  for (const table of ['artists', 'tours', 'profiles', 'expenses', 'tour_members', 'mail_outbox']) {
    const { data, error } = await anon.from(table).select('*');
    if (table === 'mail_outbox') assert.ok(error, 'the outbox is closed to request roles');
    else assert.deepEqual([data, error], [[], null], table);
  }
  const insert = await anon.from('artists').insert({ id: uid('artist'), name: 'Sneaky', owner_email: 'x@example.test' });
  assert.equal(insert.status, 401);
  assert.equal(insert.error.code, '42501');
  const rpc = await anon.rpc('get_artist_member_profiles', { p_artist_id: aliceArtist });
  assert.ok(rpc.error);
});

test("users cannot see or change each other's artists and tours", async () => {
  for (const table of ['artists', 'tours', 'expenses']) {
    const { data } = await bob.client.from(table).select('id').in(table === 'artists' ? 'id' : table === 'tours' ? 'id' : 'tour_id', [table === 'artists' ? aliceArtist : aliceTour]);
    assert.deepEqual(data, [], table);
  }
  const update = await bob.client.from('tours').update({ name: 'Hijacked' }).eq('id', aliceTour).select();
  assert.deepEqual(update.data, []);
  const remove = await bob.client.from('artists').delete().eq('id', aliceArtist).select();
  assert.deepEqual(remove.data, []);
  const addTour = await bob.client.from('tours').insert({ id: uid('tour'), name: 'Squat', artist_id: aliceArtist });
  assert.equal(addTour.error.code, '42501');
  const selfInvite = await bob.client.from('artist_members').insert({ id: uid('am'), artist_id: aliceArtist, user_id: bob.id, role: 'admin' });
  assert.equal(selfInvite.status, 403);
  const stolen = await bob.client.from('artists').insert({ id: uid('artist'), name: 'Fake', owner_email: alice.email });
  assert.equal(stolen.error.code, '42501', 'nobody creates an artist owned by someone else');
  const still = await alice.client.from('tours').select('name').eq('id', aliceTour).single();
  assert.equal(still.data.name, 'Alice tour');
  const profiles = await bob.client.from('profiles').select('id');
  assert.deepEqual(profiles.data.map((p) => p.id), [bob.id], 'only their own profile');
});

test('artist members see the artist, its tours and its members’ profiles; viewers cannot edit', async () => {
  const carol = await signedInUser('carol');
  const before = await carol.client.rpc('get_artist_member_profiles', { p_artist_id: aliceArtist });
  assert.equal(before.error.code, '42501');
  const invite = await alice.client.from('artist_members').insert({ id: uid('am'), artist_id: aliceArtist, invited_email: carol.email, role: 'viewer' }).select('id').single();
  assert.equal(invite.error, null);
  // Carol claims the invitation.
  const claim = await carol.client.from('artist_members').update({ user_id: carol.id, invited_email: null }).eq('invited_email', carol.email).is('user_id', null).select('role');
  assert.deepEqual(claim.data, [{ role: 'viewer' }]);

  const tours = await carol.client.from('tours').select('id').eq('artist_id', aliceArtist);
  assert.deepEqual(tours.data, [{ id: aliceTour }]);
  const days = await carol.client.from('tour_dates').select('name').eq('tour_id', aliceTour);
  assert.deepEqual(days.data, [{ name: 'Alice day' }]);
  // Money rows need a money module besides the membership.
  const expenses = await carol.client.from('expenses').select('amount').eq('tour_id', aliceTour);
  assert.deepEqual(expenses.data, []);
  const edit = await carol.client.from('tours').update({ name: 'Viewer edit' }).eq('id', aliceTour).select();
  assert.deepEqual(edit.data, [], 'viewers read only');
  const profiles = await carol.client.rpc('get_artist_member_profiles', { p_artist_id: aliceArtist });
  assert.deepEqual(profiles.data, [{ user_id: carol.id, email: carol.email, full_name: null }]);

  // Promoted to editor, Carol may edit the tour's rows.
  await alice.client.from('artist_members').update({ role: 'editor' }).eq('id', invite.data.id);
  const edited = await carol.client.from('tours').update({ name: 'Edited by Carol' }).eq('id', aliceTour).select('name');
  assert.deepEqual(edited.data, [{ name: 'Edited by Carol' }]);
  const promote = await carol.client.from('artist_members').update({ role: 'admin' }).eq('id', invite.data.id).select();
  assert.deepEqual(promote.data, [], 'editors cannot change memberships');
});

test('a tour member sees the tour without belonging to its artist', async () => {
  const dave = await signedInUser('dave');
  await joinByInvitation(alice, dave, 'tour_members', { id: uid('tm'), tour_id: aliceTour, tour_role: 'commenter' });
  const { data } = await dave.client.from('tours').select('id').eq('id', aliceTour);
  assert.deepEqual(data, [{ id: aliceTour }]);
  const artists = await dave.client.from('artists').select('id').eq('id', aliceArtist);
  assert.deepEqual(artists.data, []);
});

test('a manager names nobody else in a membership: people join by claiming an invitation to their e-mail', async () => {
  const [stranger, member] = await Promise.all([signedInUser('named-stranger'), signedInUser('named-member')]);
  const artistRow = { id: uid('am'), artist_id: aliceArtist, role: 'viewer' };
  const tourRow = { id: uid('tm'), tour_id: aliceTour, tour_role: 'viewer' };
  const refused = [
    ['an artist membership naming a stranger', () => alice.client.from('artist_members').insert({ ...artistRow, id: uid('am'), user_id: stranger.id })],
    ['a tour membership naming a stranger', () => alice.client.from('tour_members').insert({ ...tourRow, id: uid('tm'), user_id: stranger.id })],
    ['an invitation handed to a stranger', async () => {
      const id = uid('am');
      await must(alice.client.from('artist_members').insert({ ...artistRow, id, invited_email: 'nobody@example.test' }), 'invitation');
      return alice.client.from('artist_members').update({ user_id: stranger.id, invited_email: null }).eq('id', id);
    }],
    ['an upsert naming a stranger', () => alice.client.from('tour_members').upsert({ ...tourRow, id: uid('tm'), user_id: stranger.id }, { onConflict: 'tour_id,user_id' })],
  ];
  for (const [what, write] of refused) {
    assert.equal((await write()).error?.code, '42501', what);
  }
  const named = async (table) => (await serviceClient().from(table).select('id').eq('user_id', stranger.id)).data.length;
  assert.deepEqual([await named('artist_members'), await named('tour_members')], [0, 0], 'the stranger was added nowhere');
  assert.equal((await stranger.client.from('tours').select('id').eq('id', aliceTour)).data.length, 0);

  // Invited and claimed, the person is a member; a member of the artist may then be named on its tours.
  await joinByInvitation(alice, member, 'artist_members', artistRow);
  assert.equal((await member.client.from('tours').select('id').eq('id', aliceTour)).data.length, 1, 'the claimed membership opens the tour');
  await must(alice.client.from('tour_members').insert({ ...tourRow, user_id: member.id, tour_role: 'editor' }), 'an artist member named on its tour');
  await must(alice.client.from('artist_members').update({ role: 'editor' }).eq('id', artistRow.id), 'the manager changes the role');
});

test('users keep their profile but cannot raise their own role', async () => {
  const own = await bob.client.from('profiles').update({ full_name: 'Bob Builder', light_mode: true }).eq('id', bob.id).select('full_name, light_mode').single();
  assert.deepEqual(own.data, { full_name: 'Bob Builder', light_mode: true });
  const raise = await bob.client.from('profiles').update({ role: 'developer' }).eq('id', bob.id);
  assert.equal(raise.error.code, '42501');
  const upsert = await bob.client.from('profiles').upsert({ id: bob.id, email: bob.email, role: 'admin' }, { onConflict: 'id' });
  assert.equal(upsert.error.code, '42501');
  const other = await bob.client.from('profiles').update({ full_name: 'Mallory' }).eq('id', alice.id).select();
  assert.deepEqual(other.data, []);
});

test('a super administrator (user_roles) sees every artist', async () => {
  const eve = await signedInUser('eve');
  assert.deepEqual((await eve.client.from('artists').select('id').eq('id', aliceArtist)).data, []);
  assert.equal((await serviceClient().from('user_roles').insert({ id: uid('role'), email: eve.email.toUpperCase(), role: 'super_admin' })).error, null);
  assert.deepEqual((await eve.client.from('artists').select('id').eq('id', aliceArtist)).data, [{ id: aliceArtist }]);
  const ownRole = await eve.client.from('user_roles').select('role').ilike('email', eve.email);
  assert.deepEqual(ownRole.data, [{ role: 'super_admin' }]);
});

// ---------------------------------------------------------------- tenant isolation
// Alice's artist has Carol as editor and Vic as viewer; her tour has Terry as
// tour editor and Tina and Tom as tour viewers. Eve is a stranger who owns an
// artist and a tour of her own.
async function tenantPair() {
  const [owner, editor, viewer, tourEditor, tina, tom, eve] = await Promise.all(
    ['t-owner', 't-editor', 't-viewer', 't-tour-editor', 't-tina', 't-tom', 't-eve'].map((tag) => signedInUser(tag)));
  const service = serviceClient();
  const artist = { id: uid('artist'), name: `Tenant ${uid('name')}`, owner_email: owner.email };
  const eveArtist = { id: uid('artist'), name: `Eve ${uid('name')}`, owner_email: eve.email };
  const tour = { id: uid('tour'), name: 'Tenant tour', artist_id: artist.id, artist_name: artist.name };
  const eveTour = { id: uid('tour'), name: 'Eve tour', artist_id: eveArtist.id, artist_name: eveArtist.name };
  const date = uid('date');
  for (const [table, rows] of [
    ['artists', [artist, eveArtist]], ['tours', [tour, eveTour]], ['tour_dates', [{ id: date, tour_id: tour.id, date: '2027-05-01' }]],
    ['artist_members', [{ id: uid('am'), artist_id: artist.id, user_id: editor.id, role: 'editor' },
                        { id: uid('am'), artist_id: artist.id, user_id: viewer.id, role: 'viewer' }]],
    ['tour_members', [{ id: uid('tm'), tour_id: tour.id, user_id: tourEditor.id, tour_role: 'editor' },
                      { id: uid('tm'), tour_id: tour.id, user_id: tina.id, tour_role: 'viewer' },
                      { id: uid('tm'), tour_id: tour.id, user_id: tom.id, tour_role: 'viewer' }]],
  ]) assert.equal((await service.from(table).insert(rows)).error, null, table);
  return { owner, editor, viewer, tourEditor, tina, tom, eve, artist, eveArtist, tour, eveTour, date, service };
}
const seesRow = async (user, table, id) => (await user.client.from(table).select('id').eq('id', id)).data?.length === 1;

test('an artist name is taken once, whatever its case and spaces, and names that one artist', async () => {
  const t = await tenantPair();
  const squat = await t.eve.client.from('artists').insert({ id: uid('artist'), name: `  ${t.artist.name.toUpperCase()} `, owner_email: t.eve.email });
  assert.equal(squat.error?.code, '23505');
  assert.match(squat.error.message, /name/);
  // A tour that names its artist only by name, spelled differently, belongs to that artist.
  const byName = uid('tour');
  assert.equal((await t.owner.client.from('tours').insert({ id: byName, name: 'By name', artist_name: ` ${t.artist.name.toLowerCase()}` })).error, null);
  assert.equal(await seesRow(t.viewer, 'tours', byName), true);
  assert.equal(await seesRow(t.eve, 'tours', byName), false);
  // Eve cannot name Alice's artist on a tour of her own artist either.
  const mixed = await t.eve.client.from('tours').insert({ id: uid('tour'), name: 'Mixed', artist_id: t.eveArtist.id, artist_name: t.artist.name });
  assert.equal(mixed.error?.code, '42501');
});

for (const [table, parentKey, roleKey, own, foreign] of [
  ['artist_members', 'artist_id', 'role', (t) => t.eveArtist.id, (t) => t.artist.id],
  ['tour_members', 'tour_id', 'tour_role', (t) => t.eveTour.id, (t) => t.tour.id],
]) {
  test(`a ${table} row is not moved onto someone else's ${parentKey === 'tour_id' ? 'tour' : 'artist'} by its member`, async () => {
    const t = await tenantPair();
    // Eve invites herself to her own artist or tour, then moves the invitation as she claims it.
    const invitation = uid('inv');
    assert.equal((await t.eve.client.from(table).insert({ id: invitation, [parentKey]: own(t), invited_email: t.eve.email, [roleKey]: 'viewer' })).error, null);
    const moved = await t.eve.client.from(table)
      .update({ [parentKey]: foreign(t), [roleKey]: 'admin', user_id: t.eve.id, invited_email: null }).eq('id', invitation);
    assert.equal(moved.error?.code, '42501');
    // The claim itself still works, and changes nothing else.
    const claimed = await t.eve.client.from(table).update({ user_id: t.eve.id, invited_email: null }).eq('id', invitation).select(roleKey);
    assert.deepEqual(claimed.data, [{ [roleKey]: 'viewer' }]);
    // Nor does the manager of her own artist or tour move her membership elsewhere.
    const again = await t.eve.client.from(table).update({ [parentKey]: foreign(t), [roleKey]: 'admin' }).eq('id', invitation);
    assert.equal(again.error?.code, '42501');
    const row = (await t.service.from(table).select(`${parentKey}, ${roleKey}`).eq('id', invitation).single()).data;
    assert.deepEqual(row, { [parentKey]: own(t), [roleKey]: 'viewer' });
    assert.equal(await seesRow(t.eve, 'tours', t.tour.id), false);
  });
}

test('grants, module grants, module links and roles are written only by those who manage them', async () => {
  const t = await tenantPair();
  const attempts = {
    selfGrant: await t.eve.client.from('artist_permissions').insert({ id: uid('ap'), artist_id: t.artist.id, user_email: t.eve.email }),
    viewerGrant: await t.viewer.client.from('artist_permissions').insert({ id: uid('ap'), artist_id: t.artist.id, user_email: t.eve.email }),
    editorLink: await t.editor.client.from('tour_module_links').insert({ id: uid('link'), tour_id: t.tour.id, module_name: 'budgeting' }),
    role: await t.eve.client.from('user_roles').insert({ id: uid('role'), email: t.eve.email, role: 'super_admin' }),
  };
  for (const [what, result] of Object.entries(attempts)) assert.equal(result.error?.code, '42501', what);
  const viewerRow = (await t.service.from('artist_members').select('id').eq('user_id', t.viewer.id).single()).data;
  const moduleGrant = await t.viewer.client.from('user_module_access').insert({ id: uid('uma'), artist_member_id: viewerRow.id, module: 'merch' });
  assert.equal(moduleGrant.error?.code, '42501');
  assert.equal(await seesRow(t.eve, 'artists', t.artist.id), false);
  // The owner does all of it.
  assert.equal((await t.owner.client.from('tour_module_links').insert({ id: uid('link'), tour_id: t.tour.id, module_name: 'budgeting' })).error, null);
  assert.equal((await t.owner.client.from('user_module_access').insert({ id: uid('uma'), artist_member_id: viewerRow.id, module: 'merch' })).error, null);
});

test("rows are not planted into another tenant's tour, and the server names their creator", async () => {
  const t = await tenantPair();
  for (const [table, row] of [
    ['expenses', { tour_id: t.tour.id, amount: -99999, created_by: t.eve.id }],
    ['tour_dates', { tour_id: t.tour.id, date: '2027-05-02' }],
    ['tourvane_notes', { tour_id: t.eveTour.id, tour_date_id: t.date }],
    ['merch_items', { tour_id: t.eveTour.id, artist_id: t.artist.id }],
    ['tour_dates', { tour_id: t.tour.id }],
  ]) {
    const planted = await t.eve.client.from(table).insert({ id: uid('plant'), ...row });
    assert.equal(planted.error?.code, '42501', `${table} ${JSON.stringify(row)}`);
  }
  assert.deepEqual((await t.owner.client.from('expenses').select('id').eq('tour_id', t.tour.id)).data, []);
  // A client's created_by is ignored: the caller is the creator, and stays so.
  const own = uid('day');
  assert.equal((await t.eve.client.from('tour_dates').insert({ id: own, tour_id: t.eveTour.id, date: '2027-05-03', created_by: t.owner.id })).error, null);
  await t.eve.client.from('tour_dates').update({ created_by: t.owner.id }).eq('id', own);
  assert.equal((await t.service.from('tour_dates').select('created_by').eq('id', own).single()).data.created_by, t.eve.id);
  // Being its creator does not keep a row of a tour open to a former member.
  const byEditor = uid('day');
  assert.equal((await t.tourEditor.client.from('tour_dates').insert({ id: byEditor, tour_id: t.tour.id, date: '2027-05-04' })).error, null);
  await t.service.from('tour_members').delete().eq('user_id', t.tourEditor.id);
  assert.equal(await seesRow(t.tourEditor, 'tour_dates', byEditor), false);
  await t.tourEditor.client.from('tour_dates').delete().eq('id', byEditor);
  assert.ok((await t.service.from('tour_dates').select('id').eq('id', byEditor).single()).data);
});

test('editors do not take over: ownership, names and placement keys change only by the owner', async () => {
  const t = await tenantPair();
  const owner = await t.editor.client.from('artists').update({ owner_email: t.editor.email }).eq('id', t.artist.id);
  assert.equal(owner.error?.code, '42501');
  const rename = await t.editor.client.from('artists').update({ name: `Renamed ${uid('n')}` }).eq('id', t.artist.id);
  assert.equal(rename.error?.code, '42501');
  assert.equal((await t.editor.client.from('artists').update({ logo_url: 'https://example.test/logo.png' }).eq('id', t.artist.id)).error, null);
  // Terry edits Alice's tour but cannot move it to Eve's artist (nor can Eve), nor share it.
  await t.service.from('artist_members').insert({ id: uid('am'), artist_id: t.eveArtist.id, user_id: t.tourEditor.id, role: 'admin' });
  for (const change of [{ artist_id: t.eveArtist.id }, { artist_name: t.eveArtist.name }, { artist_id: null, artist_name: null },
                        { assigned_users: [t.eve.email] }]) {
    const moved = await t.tourEditor.client.from('tours').update(change).eq('id', t.tour.id);
    assert.equal(moved.error?.code, '42501', JSON.stringify(change));
  }
  assert.equal((await t.tourEditor.client.from('tours').update({ notes: 'edited' }).eq('id', t.tour.id)).error, null);
  const stored = (await t.service.from('tours').select('artist_id, artist_name, assigned_users').eq('id', t.tour.id).single()).data;
  assert.deepEqual([stored.artist_id, stored.artist_name, stored.assigned_users], [t.artist.id, t.artist.name, null]);
  // The owner hands the artist over.
  assert.equal((await t.owner.client.from('artists').update({ owner_email: t.editor.email }).eq('id', t.artist.id)).error, null);
});

test('nobody gives themselves or others a platform role or status', async () => {
  const mallory = anonClient();
  const email = `mallory-${uid('m')}@example.test`;
  const signup = await mallory.auth.signUp({ email, password: `pw-${uid('p')}`, options: { data: { role: 'admin', status: 'active' } } });
  assert.equal(signup.error, null);
  const created = (await serviceClient().from('profiles').select('role').ilike('email', email).single()).data;
  assert.equal(created.role, 'user', 'sign-up metadata');
  const t = await tenantPair();
  const updated = await t.eve.client.auth.updateUser({ data: { role: 'developer' } });
  assert.equal(updated.error, null);
  const attempts = [
    await t.eve.client.from('profiles').update({ role: 'admin' }).eq('id', t.eve.id),
    await t.eve.client.from('profiles').upsert({ id: t.eve.id, email: t.eve.email, role: 'developer' }, { onConflict: 'id' }),
    await t.eve.client.from('profiles').insert({ id: uid('p'), email: `x-${uid('x')}@example.test`, role: 'admin' }),
  ];
  for (const attempt of attempts) assert.equal(attempt.error?.code, '42501');
  const other = await t.eve.client.from('profiles').update({ role: 'admin' }).eq('id', t.owner.id).select();
  assert.deepEqual(other.data ?? [], []);
  const roles = (await serviceClient().from('profiles').select('role').in('id', [t.eve.id, t.owner.id])).data;
  assert.deepEqual(roles.map((r) => r.role), ['user', 'user']);
  assert.equal(await seesRow(t.eve, 'artists', t.artist.id), false);
});

test('notifications are written for oneself or by the server, with safe links', async () => {
  const t = await tenantPair();
  const forOwner = await t.eve.client.from('notifications').insert({ id: uid('n'), user_id: t.owner.id, title: 'Hi', message: 'x', link: '/' });
  assert.equal(forOwner.error?.code, '42501');
  for (const [link, ok] of [['/tours?id=1', true], ['https://tourvane.app/x', true], ['', true], [null, true],
                            ['javascript:alert(1)', false], ['//evil.example/x', false], ['/\\evil.example', false], ['http://plain.example', false]]) {
    const result = await t.eve.client.from('notifications').insert({ id: uid('n'), user_id: t.eve.id, title: 'Self', message: 'x', link });
    assert.equal(result.error === null, ok, `link ${link}`);
  }
  // The server adding an existing user to an artist notifies them.
  assert.equal((await t.service.from('artist_members').insert({ id: uid('am'), artist_id: t.artist.id, user_id: t.eve.id, role: 'viewer' })).error, null);
  const told = await t.eve.client.from('notifications').select('title, message, link, is_read').eq('title', 'Artist Invitation');
  assert.deepEqual(told.data, [{ title: 'Artist Invitation', message: `You've been invited to join "${t.artist.name}" as viewer`, link: '/', is_read: false }]);
});

test('day-sheet records for selected users are read by those users and the editors only', async () => {
  const t = await tenantPair();
  const selected = uid('item');
  const everyone = uid('item');
  assert.equal((await t.owner.client.from('tourvane_schedule_items').insert([
    { id: selected, tour_id: t.tour.id, tour_date_id: t.date, visibility_mode: 'selected_users', visible_user_ids: [t.tina.id] },
    { id: everyone, tour_id: t.tour.id, tour_date_id: t.date, visibility_mode: 'everyone', visible_user_ids: [] },
  ])).error, null);
  assert.deepEqual(
    await Promise.all([t.tina, t.tom, t.tourEditor, t.viewer, t.eve].map((u) => seesRow(u, 'tourvane_schedule_items', selected))),
    [true, false, true, false, false]);
  assert.deepEqual(
    await Promise.all([t.tina, t.tom, t.viewer, t.eve].map((u) => seesRow(u, 'tourvane_schedule_items', everyone))),
    [true, true, true, false]);
});

// The rule is asked row by row, only of rows shown to selected users; a row
// placed by its show date alone reaches its readers through the date's tour.
test('records for selected users, placed by tour or by show date alone: the listed readers, editors and super administrators', async () => {
  const t = await tenantPair();
  const superAdmin = await signedInUser('t-super-admin');
  assert.equal((await t.service.from('user_roles').insert({ id: uid('role'), email: superAdmin.email, role: 'super_admin' })).error, null);
  const rows = {
    byTour: { tour_id: t.tour.id, tour_date_id: t.date, visibility_mode: 'selected_users', visible_user_ids: [t.tina.id, t.eve.id] },
    byDate: { tour_id: null, tour_date_id: t.date, visibility_mode: 'selected_users', visible_user_ids: [t.tina.id, t.eve.id] },
    byDateForEveryone: { tour_id: null, tour_date_id: t.date, visibility_mode: 'everyone', visible_user_ids: [] },
  };
  const ids = Object.fromEntries(Object.keys(rows).map((name) => [name, uid('item')]));
  assert.equal((await t.service.from('tourvane_schedule_items').insert(
    Object.entries(rows).map(([name, row]) => ({ id: ids[name], ...row })))).error, null);
  // Listed tour viewer, unlisted tour viewer, tour editor, artist editor, artist viewer, listed stranger, super administrator.
  const readers = [t.tina, t.tom, t.tourEditor, t.editor, t.viewer, t.eve, superAdmin];
  for (const [name, expected] of [
    ['byTour', [true, false, true, true, false, false, true]],
    ['byDate', [true, false, true, true, false, false, true]],
    ['byDateForEveryone', [true, true, true, true, true, false, true]],
  ]) {
    assert.deepEqual(await Promise.all(readers.map((u) => seesRow(u, 'tourvane_schedule_items', ids[name]))), expected, name);
  }
});

test("a to-do is its creator's alone, even on a shared tour", async () => {
  const t = await tenantPair();
  const task = uid('task');
  assert.equal((await t.owner.client.from('tasks').insert({ id: task, tour_id: t.tour.id, artist_id: t.artist.id })).error, null);
  assert.equal(await seesRow(t.owner, 'tasks', task), true);
  for (const other of [t.editor, t.tourEditor, t.viewer]) {
    assert.equal(await seesRow(other, 'tasks', task), false);
    await other.client.from('tasks').update({ due_date: '2027-01-01' }).eq('id', task);
    await other.client.from('tasks').delete().eq('id', task);
  }
  assert.equal((await t.service.from('tasks').select('due_date').eq('id', task).single()).data.due_date, null);
  const foreign = await t.eve.client.from('tasks').insert({ id: uid('task'), tour_id: t.tour.id });
  assert.equal(foreign.error?.code, '42501', 'a to-do names only a tour its creator sees');
});

test("an invitation and its token are read by the artist's managers and the invited address, not by its other members", async () => {
  const [viewer, invitee] = await Promise.all([signedInUser('inv-viewer'), signedInUser('inv-invitee')]);
  await joinByInvitation(alice, viewer, 'artist_members', { id: uid('am'), artist_id: aliceArtist, role: 'viewer' });
  const id = uid('inv');
  const created = await alice.client.from('invitations')
    .insert({ id, artist_id: aliceArtist, invited_email: invitee.email, token: uid('token'), status: 'pending' });
  assert.equal(created.error, null);

  const read = async (who) => (await who.client.from('invitations').select('id, token').eq('id', id)).data.length;
  assert.deepEqual(
    [await read(alice), await read(invitee), await read(viewer), await read(bob)],
    [1, 1, 0, 0], 'manager, invited address, artist viewer, stranger');
  const planted = await viewer.client.from('invitations').insert({ id: uid('inv'), artist_id: aliceArtist, invited_email: viewer.email, token: uid('token') });
  assert.equal(planted.error?.code, '42501', 'a viewer does not invite');
  const changed = await invitee.client.from('invitations').update({ status: 'accepted' }).eq('id', id).select();
  assert.deepEqual(changed.data, [], 'the invited address accepts through the procedure only');
});
