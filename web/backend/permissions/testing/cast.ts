// Test support: one artist with its owner, members of every role, grants, tours and an organisation.
import type { Account } from '../types';
import type { Tables } from './fakeWorld';

export const people = {
  owner: { id: 'u-owner', email: 'Owner@Example.com' },
  admin: { id: 'u-admin', email: 'admin@example.com' },
  editor: { id: 'u-editor', email: 'editor@example.com' },
  viewer: { id: 'u-viewer', email: 'viewer@example.com' },
  stranger: { id: 'u-stranger', email: 'stranger@example.com' },
  listedSuper: { id: 'u-super', email: 'Boss@Example.com' },
  roleSuper: { id: 'u-role-super', email: 'chief@example.com' },
  legacy: { id: 'u-legacy', email: 'legacy@example.com' },
  orgAdmin: { id: 'u-org', email: 'org@example.com' },
  tourEditor: { id: 'u-tour-editor', email: 'tour-editor@example.com' },
  commenter: { id: 'u-commenter', email: 'commenter@example.com' },
} satisfies Record<string, Account>;

export const SUPER_ADMIN_EMAILS = ['boss@example.com'];

/** The same rows serve as the backend's and as the local store's. */
export function castTables(): Tables {
  return {
    artists: [{ id: 'a1', name: 'Nova', owner_email: 'owner@example.com ' }],
    tours: [
      { id: 't1', artist_id: 'a1', artist_name: 'Nova', organisation_id: 'org1' },
      { id: 't2', artist_id: null, artist_name: 'Nova' },
      { id: 't3', artist_id: null, artist_name: 'nova' },
    ],
    artist_members: [
      { id: 'm-admin', artist_id: 'a1', user_id: 'u-admin', role: 'admin' },
      { id: 'm-editor', artist_id: 'a1', user_id: 'u-editor', role: 'editor' },
      { id: 'm-viewer', artist_id: 'a1', user_id: 'u-viewer', role: 'viewer' },
    ],
    user_module_access: [
      { id: 'g1', artist_member_id: 'm-editor', module: 'budgeting' },
      { id: 'g2', artist_member_id: 'm-editor', module: 'riders' },
    ],
    artist_permissions: [{ id: 'p1', artist_id: 'a1', artist_name: 'Nova', user_email: 'legacy@example.com', permission_level: 'editor', allowed_modules: ['budgeting'] }],
    tour_members: [
      { id: 'tm1', tour_id: 't1', user_id: 'u-tour-editor', tour_role: 'editor' },
      { id: 'tm2', tour_id: 't1', user_id: 'u-commenter', tour_role: 'commenter' },
      { id: 'tm3', tour_id: 't1', user_id: 'u-admin', tour_role: 'admin' },
      { id: 'tm4', tour_id: 't1', user_id: 'u-viewer', tour_role: 'viewer' },
    ],
    organisation_members: [{ id: 'om1', organisation_id: 'org1', user_id: 'u-org', org_role: 'org_admin' }],
    user_roles: [{ id: 'r1', email: 'Chief@Example.com', role: 'super_admin' }],
    profiles: [
      { id: 'u-admin', email: 'admin@example.com', full_name: 'Ada Admin' },
      { id: 'u-editor', email: 'editor@example.com', full_name: null },
      { id: 'u-stranger', email: 'stranger@example.com', full_name: 'Sam Stranger' },
    ],
  };
}
