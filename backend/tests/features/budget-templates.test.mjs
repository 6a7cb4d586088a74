// Budget templates belong to an artist: its people read and write them,
// nobody else sees or changes them; pre-built templates are readable by
// every signed-in user and only super administrators publish them.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { serviceClient, signedInUser, uid } from './support/backend.mjs';

async function artistOwnedBy(user) {
  const id = uid('artist');
  const { error } = await serviceClient().from('artists').insert({ id, name: `Template Band ${id}`, owner_email: user.email });
  if (error) throw new Error(error.message);
  return id;
}

const template = (artistId, extra = {}) => ({
  id: uid('template'),
  name: 'Club run',
  description: 'Small rooms',
  currency: 'GBP',
  includes_vat: true,
  is_system_template: false,
  artist_id: artistId,
  template_data: { categories: [{ key: 'misc_expenses', label: 'Misc Expenses', parent_tab: 'other', items: [{ description: 'Towels', unit_cost: 5, cost_type: 'fixed', applies_to: 'tour' }] }] },
  ...extra,
});

test('an artist\'s templates stay with its people', async () => {
  const [owner, stranger] = await Promise.all([signedInUser('tpl-owner'), signedInUser('tpl-stranger')]);
  const [ownArtist, strangerArtist] = await Promise.all([artistOwnedBy(owner), artistOwnedBy(stranger)]);
  const own = template(ownArtist);
  const created = await owner.client.from('budget_templates').insert(own).select().single();
  assert.equal(created.error, null);
  assert.deepEqual(created.data.template_data, own.template_data);

  const listed = await stranger.client.from('budget_templates').select('id').eq('id', own.id);
  assert.deepEqual(listed.data, [], 'not listed to a stranger');
  const changed = await stranger.client.from('budget_templates').update({ name: 'Taken' }).eq('id', own.id).select();
  assert.deepEqual(changed.data ?? [], [], 'not writable by a stranger');
  const removed = await stranger.client.from('budget_templates').delete().eq('id', own.id).select();
  assert.deepEqual(removed.data ?? [], []);
  const planted = await stranger.client.from('budget_templates').insert(template(ownArtist));
  assert.ok(planted.error, 'no template planted under another artist');
  const { data: kept } = await serviceClient().from('budget_templates').select('name').eq('id', own.id).single();
  assert.equal(kept.name, 'Club run');

  assert.equal((await stranger.client.from('budget_templates').insert(template(strangerArtist))).error, null);
});

test('pre-built templates are read by everyone and published by super administrators only', async () => {
  const [owner, superAdmin, reader] = await Promise.all([signedInUser('tpl-pub'), signedInUser('tpl-super'), signedInUser('tpl-reader')]);
  await serviceClient().from('user_roles').insert({ id: uid('role'), email: superAdmin.email, role: 'super_admin' });
  const ownerArtist = await artistOwnedBy(owner);
  const refused = await owner.client.from('budget_templates').insert(template(ownerArtist, { is_system_template: true }));
  assert.ok(refused.error, 'an artist owner cannot publish a pre-built template');

  const published = template(null, { is_system_template: true, name: 'Pre-built' });
  assert.equal((await superAdmin.client.from('budget_templates').insert(published)).error, null);
  const { data } = await reader.client.from('budget_templates').select('name').eq('id', published.id);
  assert.deepEqual(data, [{ name: 'Pre-built' }]);
});

test('three pre-built templates ship with the system, made of the budget\'s own categories', async () => {
  const reader = await signedInUser('tpl-shipped');
  const { data, error } = await reader.client.from('budget_templates').select('id,name,artist_id,template_data').eq('is_system_template', true).in('name', ['Club Run', 'Theatre Run', 'Festival Weekend']).order('name');
  assert.equal(error, null);
  assert.deepEqual(data.map((t) => [t.name, t.artist_id]), [['Club Run', null], ['Festival Weekend', null], ['Theatre Run', null]]);
  const known = new Set(['salaries', 'per_diems', 'airfares_ground_transport', 'production_expenses', 'production_rehearsal_expenses', 'misc_expenses']);
  for (const t of data) {
    assert.match(t.id, /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/);
    assert.ok(t.template_data.categories.length >= 4);
    for (const category of t.template_data.categories) {
      assert.ok(known.has(category.key), `${t.name}: ${category.key} is a category the budget page lists`);
      assert.ok(category.items.length > 0 && category.items.every((i) => i.description && i.cost_type && i.applies_to));
    }
  }
});
