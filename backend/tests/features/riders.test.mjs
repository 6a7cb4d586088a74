// Rider records: who writes them (exactly the rider page's editors), the
// children that go with a deleted pack, and who opens the files they name.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { serviceClient, signedInUser, uid } from './support/backend.mjs';
import { objectAddress, readable } from './support/files.mjs';

const options = { timeout: 120000 };
const ROLES = ['owner', 'adminMember', 'editorMember', 'viewerMember', 'editorGrant', 'viewerGrant', 'platformAdmin', 'stranger'];

let t;

async function must(promise, what) {
  const { data, error } = await promise;
  if (error) throw new Error(`${what}: ${error.message}`);
  return data;
}

before(async () => {
  const service = serviceClient();
  const people = await Promise.all(ROLES.map((role) => signedInUser(`rider-${role.toLowerCase()}`)));
  const users = Object.fromEntries(ROLES.map((role, i) => [role, people[i]]));
  const artist = { id: uid('artist'), name: `Rider Band ${randomUUID()}`, owner_email: users.owner.email };
  await must(service.from('artists').insert(artist), 'artist');
  const tour = { id: uid('tour'), name: 'Rider tour', artist_id: artist.id, artist_name: artist.name };
  await must(service.from('tours').insert(tour), 'tour');
  await must(service.from('artist_members').insert([
    { id: uid('am'), artist_id: artist.id, user_id: users.adminMember.id, role: 'admin' },
    { id: uid('am'), artist_id: artist.id, user_id: users.editorMember.id, role: 'editor' },
    { id: uid('am'), artist_id: artist.id, user_id: users.viewerMember.id, role: 'viewer' },
  ]), 'members');
  await must(service.from('artist_permissions').insert([
    { id: uid('ap'), artist_id: artist.id, user_email: users.editorGrant.email, permission_level: 'editor' },
    { id: uid('ap'), artist_id: artist.id, user_email: users.viewerGrant.email, permission_level: 'viewer' },
  ]), 'grants');
  await must(service.from('profiles').update({ role: 'admin' }).eq('id', users.platformAdmin.id), 'platform admin');
  const pack = { id: uid('pack'), artist_id: artist.id, artist_name: artist.name, title: `${artist.name} Technical Rider`, type: 'combined', version: '1.0', is_artist_default: true };
  await must(service.from('rider_packs').insert(pack), 'pack');
  t = { service, users, artist, tour, pack };
});

const EDITORS = { owner: true, adminMember: true, editorMember: true, editorGrant: true, platformAdmin: true, viewerMember: false, viewerGrant: false, stranger: false };

test('exactly the page\'s editors save channels; readers of the artist only read them, others see nothing', options, async () => {
  for (const [role, edits] of Object.entries(EDITORS)) {
    const client = t.users[role].client;
    const channel = { id: uid('ch'), rider_pack_id: t.pack.id, channel_number: 1, source_name: `Kick ${role}`, phantom: false };
    const insert = await client.from('rider_channels').insert(channel);
    assert.equal(insert.error === null, edits, `${role} inserts a channel`);
    const stored = (await t.service.from('rider_channels').select('id').eq('id', channel.id)).data;
    assert.equal(stored.length, edits ? 1 : 0, `${role}'s channel reached the server`);

    const update = await client.from('rider_packs').update({ notes: `by ${role}`, updated_by: t.users[role].email }).eq('id', t.pack.id).select('id');
    assert.equal(update.error === null && update.data.length === 1, edits, `${role} edits the pack`);

    const packs = await client.from('rider_packs').select('id').eq('id', t.pack.id);
    const channels = await client.from('rider_channels').select('id').eq('rider_pack_id', t.pack.id);
    assert.equal(packs.error, null);
    assert.equal(packs.data.length, role === 'stranger' ? 0 : 1, `${role} reads the pack`);
    if (role === 'stranger') assert.deepEqual(channels.data, [], 'a user of another team reads no channel');
    else assert.ok(channels.data.length >= 1, `${role} reads the channels`);
  }
});

test('a pack is created for the artist by its editors, and a platform administrator does not move it to another artist', options, async () => {
  const fresh = (extra = {}) => ({ id: uid('pack'), artist_id: t.artist.id, artist_name: t.artist.name, type: 'combined', ...extra });
  assert.equal((await t.users.editorGrant.client.from('rider_packs').insert(fresh()).select('id')).error, null);
  assert.ok((await t.users.viewerMember.client.from('rider_packs').insert(fresh())).error, 'a viewer creates no pack');
  assert.ok((await t.users.stranger.client.from('rider_packs').insert(fresh())).error, 'a stranger creates no pack');

  const other = { id: uid('artist'), name: `Other Band ${randomUUID()}`, owner_email: t.users.stranger.email };
  await must(t.service.from('artists').insert(other), 'other artist');
  await t.users.platformAdmin.client.from('rider_packs').update({ artist_id: other.id, artist_name: other.name }).eq('id', t.pack.id);
  const after = await must(t.service.from('rider_packs').select('artist_id').eq('id', t.pack.id).single(), 'pack');
  assert.equal(after.artist_id, t.artist.id);
});

test('deleting a tour\'s pack deletes its children too', options, async () => {
  const tourPack = { id: uid('pack'), artist_id: t.artist.id, artist_name: t.artist.name, tour_id: t.tour.id, is_tour_default: true };
  const owner = t.users.owner.client;
  await must(owner.from('rider_packs').insert(tourPack), 'tour pack');
  const children = {
    rider_stage_plots: { canvas_json: { objects: [], grayscale: false } },
    rider_channels: { channel_number: 1, source_name: 'Vocal' },
    rider_backline: { category: 'drums', item: 'Kit', qty: 1 },
    rider_hospitality: { text_requirements: '<p>Water</p>' },
    rider_attachments: { file_name: 'a.pdf', category: 'other' },
    rider_custom_sections: { title: 'Power', body: '', sort_order: 1 },
    rider_party_members: { name: 'Ana', role: 'TM', custom_fields: {}, sort_order: 1 },
  };
  for (const [table, row] of Object.entries(children)) {
    await must(owner.from(table).insert({ id: uid(table), rider_pack_id: tourPack.id, ...row }), table);
  }
  // Another pack's rows stay.
  const kept = uid('ch');
  await must(owner.from('rider_channels').insert({ id: kept, rider_pack_id: t.pack.id, channel_number: 9 }), 'kept channel');

  await must(owner.from('rider_packs').delete().eq('id', tourPack.id), 'unlink');
  for (const table of Object.keys(children)) {
    const left = await must(t.service.from(table).select('id').eq('rider_pack_id', tourPack.id), table);
    assert.deepEqual(left, [], `${table} of the deleted pack`);
  }
  assert.equal((await must(t.service.from('rider_channels').select('id').eq('id', kept), 'kept')).length, 1);
});

test('a file a rider record names is opened by every reader of the pack, and by no outsider', options, async () => {
  const editor = t.users.editorMember;
  const files = {
    attachment: `receipts/${Date.now()}-rider 1 ${randomUUID()}.pdf`,
    catering: `receipts/${Date.now()}-catering-${randomUUID()}.pdf`,
    plot: `receipts/${Date.now()}-plot-${randomUUID()}.png`,
    logo: `receipts/${Date.now()}-logo-${randomUUID()}.png`,
    unreferenced: `receipts/${Date.now()}-loose-${randomUUID()}.pdf`,
  };
  // Each file is stored by whoever names it in a record (a record names only its writer's own uploads).
  for (const [name, path] of Object.entries(files)) {
    const uploader = name === 'logo' ? t.users.owner : editor;
    await must(uploader.client.storage.from('uploads').upload(path, Buffer.from(`bytes of ${path}`), { contentType: 'application/pdf' }), path);
  }
  await must(editor.client.from('rider_attachments').insert({
    id: uid('att'), rider_pack_id: t.pack.id, file_url: objectAddress(files.attachment), file_name: 'rider.pdf', category: 'rider_pdf',
  }), 'attachment');
  await must(editor.client.from('rider_hospitality').insert({ id: uid('hosp'), rider_pack_id: t.pack.id, catering_pdf_url: objectAddress(files.catering) }), 'hospitality');
  await must(editor.client.from('rider_stage_plots').insert({ id: uid('plot'), rider_pack_id: t.pack.id, thumbnail_url: files.plot }), 'plot');
  await must(t.users.owner.client.from('artists').update({ logo_url: objectAddress(files.logo) }).eq('id', t.artist.id), 'logo');

  for (const name of ['attachment', 'catering', 'plot', 'logo']) {
    assert.deepEqual(await readable(t.users.viewerMember, files[name]), [true, true], `a member opens the ${name}`);
    assert.deepEqual(await readable(t.users.viewerGrant, files[name]), [true, true], `a grantee opens the ${name}`);
    assert.deepEqual(await readable(t.users.stranger, files[name]), [false, false], `an outsider cannot open the ${name}`);
  }
  // A file no record names stays its uploader's.
  assert.deepEqual(await readable(t.users.viewerMember, files.unreferenced), [false, false]);
  assert.deepEqual(await readable(editor, files.unreferenced), [true, true]);
});

test('user templates are their creator\'s; system templates are read by everyone', options, async () => {
  const mine = { id: uid('tpl'), name: '5-piece', template_data: { channels: [] }, is_system_template: false };
  await must(t.users.editorMember.client.from('rider_templates').insert(mine), 'template');
  const system = { id: uid('tpl'), name: 'System', template_data: {}, is_system_template: true };
  await must(t.service.from('rider_templates').insert(system), 'system template');
  const seen = async (user) => (await must(user.client.from('rider_templates').select('id').in('id', [mine.id, system.id]), 'read')).map((r) => r.id).sort();
  assert.deepEqual(await seen(t.users.editorMember), [mine.id, system.id].sort());
  assert.deepEqual(await seen(t.users.stranger), [system.id]);
  assert.ok((await t.users.stranger.client.from('rider_templates').insert({ ...system, id: uid('tpl') })).error, 'only super administrators publish system templates');
});
