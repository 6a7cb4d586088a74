// A small world of two tenants for access tests: artist A (its owner, an
// admin, an editor, a viewer with a module grant and a per-e-mail grantee)
// with tour A (a member at each tour level), artist B of another owner with
// tour B, an unrelated user, a profile-role administrator and a super
// administrator. Each tenant has one parent of every kind a row can name.
import { randomUUID } from 'node:crypto';
import { anonClient, serviceClient, signedInUser, uid } from './backend.mjs';

export const ACTORS = [
  'ownerA', 'adminA', 'editorA', 'viewerA', 'grantA', 'tourAdmin', 'tourEditor', 'tourCommenter', 'tourViewer',
  'ownerB', 'stranger', 'platformAdmin', 'superAdmin', 'anonymous',
];

export const LEVELS = { view: 1, comment: 2, edit: 3, manage: 4 };

// Each actor's level on tenant A's and tenant B's tour and artist.
const TOUR_LEVELS = {
  A: { ownerA: 4, adminA: 4, editorA: 3, viewerA: 1, grantA: 1, tourAdmin: 4, tourEditor: 3, tourCommenter: 2, tourViewer: 1, platformAdmin: 4, superAdmin: 4 },
  B: { ownerB: 4, platformAdmin: 4, superAdmin: 4 },
};
const ARTIST_LEVELS = {
  A: { ownerA: 4, adminA: 4, editorA: 3, viewerA: 1, grantA: 1, platformAdmin: 1, superAdmin: 4 },
  B: { ownerB: 4, platformAdmin: 1, superAdmin: 4 },
};
// Rider packs follow their artist, and profile-role administrators edit every pack.
const RIDER_PACK_LEVELS = { A: { ...ARTIST_LEVELS.A, platformAdmin: 4 }, B: { ...ARTIST_LEVELS.B, platformAdmin: 4 } };
// Which of the two a placement key reaches.
const PARENT_KIND = {
  tour_id: 'tour', tour_date_id: 'tour', item_id: 'tour',
  rider_pack_id: 'rider_pack', template_id: 'artist', task_template_id: 'artist', artist_member_id: 'artist',
  artist_id: 'artist', artist_name: 'artist',
};

export const tourLevel = (actor, tenant) => TOUR_LEVELS[tenant][actor] ?? 0;
export const artistLevel = (actor, tenant) => ARTIST_LEVELS[tenant][actor] ?? 0;
// Who passes the money-module test on each tenant's tour (artist owner and admins, a member with a money
// module, a per-e-mail grantee, platform and super administrators); tour members without one do not.
const MONEY_ACTORS = {
  A: new Set(['ownerA', 'adminA', 'viewerA', 'grantA', 'platformAdmin', 'superAdmin']),
  B: new Set(['ownerB', 'platformAdmin', 'superAdmin']),
};
export const moneyLevel = (actor, tenant) => (MONEY_ACTORS[tenant].has(actor) ? tourLevel(actor, tenant) : 0);
// Who the merch module admits on each tenant's tour (artist owner and admins, a member with the merch module,
// super administrators): they write its merch rows, whatever their level on the tour.
const MERCH_ACTORS = { A: new Set(['ownerA', 'adminA', 'viewerA', 'superAdmin']), B: new Set(['ownerB', 'superAdmin']) };
export const merchAdmitted = (actor, tenant) => MERCH_ACTORS[tenant].has(actor);
export function parentLevel(actor, column, tenant) {
  const kind = PARENT_KIND[column];
  if (!kind) throw new Error(`no parent kind for ${column}`);
  if (kind === 'rider_pack') return RIDER_PACK_LEVELS[tenant][actor] ?? 0;
  return kind === 'tour' ? tourLevel(actor, tenant) : artistLevel(actor, tenant);
}

async function must(promise, what) {
  const { data, error } = await promise;
  if (error) throw new Error(`${what}: ${error.message}`);
  return data;
}

// One tenant's artist, tour and a parent of every other kind.
async function buildTenant(service, tag, owner) {
  const artist = { id: uid('artist'), name: `Tenant ${tag} ${randomUUID()}`, owner_email: owner.email };
  await must(service.from('artists').insert(artist), 'artist');
  const tour = { id: uid('tour'), name: `Tour ${tag}`, artist_id: artist.id, artist_name: artist.name };
  await must(service.from('tours').insert(tour), 'tour');
  const parents = {
    tour_id: tour.id, tour_date_id: uid('date'), item_id: uid('item'), rider_pack_id: uid('pack'),
    template_id: uid('template'), task_template_id: undefined, artist_member_id: uid('member'),
    artist_id: artist.id, artist_name: artist.name,
  };
  parents.task_template_id = parents.template_id;
  await Promise.all([
    must(service.from('tour_dates').insert({ id: parents.tour_date_id, tour_id: tour.id, date: '2027-03-01' }), 'date'),
    must(service.from('merch_items').insert({ id: parents.item_id, tour_id: tour.id }), 'item'),
    must(service.from('rider_packs').insert({ id: parents.rider_pack_id, artist_id: artist.id }), 'pack'),
    must(service.from('task_templates').insert({ id: parents.template_id, artist_id: artist.id }), 'template'),
    must(service.from('artist_members').insert({ id: parents.artist_member_id, artist_id: artist.id, user_id: `nobody-${randomUUID()}`, role: 'viewer' }), 'member'),
  ]);
  return { artist, tour, parents };
}

// A value for a column a row must have, of the column's type.
export function sampleValue(column) {
  if (column.name === 'module') return 'budgeting';
  if (column.name === 'link') return '/';
  if (/^(tour_role)$/.test(column.name)) return 'viewer';
  if (column.name === 'role') return 'viewer';
  const type = column.type;
  if (type.startsWith('bool')) return false;
  if (/^(numeric|integer|bigint|smallint|double|real)/.test(type)) return 1;
  if (type.startsWith('json')) return [];
  if (type.startsWith('timestamp')) return new Date().toISOString();
  if (type === 'uuid') return randomUUID();
  return `v-${randomUUID()}`;
}

export async function buildWorld() {
  const service = serviceClient();
  const signedIn = ACTORS.filter((name) => name !== 'anonymous');
  const people = await Promise.all(signedIn.map((name) => signedInUser(`w-${name.toLowerCase()}`)));
  const users = Object.fromEntries(signedIn.map((name, i) => [name, people[i]]));
  users.anonymous = { client: anonClient(), id: null, email: null };

  const [A, B] = await Promise.all([buildTenant(service, 'A', users.ownerA), buildTenant(service, 'B', users.ownerB)]);
  const viewerMember = uid('member');
  await Promise.all([
    must(service.from('artist_members').insert([
      { id: uid('member'), artist_id: A.artist.id, user_id: users.adminA.id, role: 'admin' },
      { id: uid('member'), artist_id: A.artist.id, user_id: users.editorA.id, role: 'editor' },
      { id: viewerMember, artist_id: A.artist.id, user_id: users.viewerA.id, role: 'viewer' },
    ]), 'artist members'),
    must(service.from('artist_permissions').insert({ id: uid('grant'), artist_id: A.artist.id, user_email: users.grantA.email, permission_level: 'viewer' }), 'grant'),
    must(service.from('tour_members').insert([
      { id: uid('tm'), tour_id: A.tour.id, user_id: users.tourAdmin.id, tour_role: 'admin' },
      { id: uid('tm'), tour_id: A.tour.id, user_id: users.tourEditor.id, tour_role: 'editor' },
      { id: uid('tm'), tour_id: A.tour.id, user_id: users.tourCommenter.id, tour_role: 'commenter' },
      { id: uid('tm'), tour_id: A.tour.id, user_id: users.tourViewer.id, tour_role: 'viewer' },
    ]), 'tour members'),
    must(service.from('profiles').update({ role: 'admin' }).eq('id', users.platformAdmin.id), 'platform admin'),
    must(service.from('user_roles').insert({ id: uid('role'), email: users.superAdmin.email, role: 'super_admin' }), 'super admin'),
  ]);
  await must(service.from('user_module_access').insert({ id: uid('uma'), artist_member_id: viewerMember, module: 'budgeting' }), 'module grant');
  await must(service.from('user_module_access').insert({ id: uid('uma'), artist_member_id: viewerMember, module: 'merch' }), 'merch grant');
  return { service, users, A, B };
}

// Runs `task` over `items` with at most `width` at a time; answers the results in order.
export async function inParallel(items, width, task) {
  const results = new Array(items.length);
  let next = 0;
  const worker = async () => {
    while (next < items.length) {
      const index = next++;
      results[index] = await task(items[index], index);
    }
  };
  await Promise.all(Array.from({ length: Math.min(width, items.length) }, worker));
  return results;
}
