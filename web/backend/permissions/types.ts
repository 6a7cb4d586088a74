// Shapes the permission services answer.

export type Row = Record<string, unknown>;

/** A signed-in account as far as permissions care: its id and e-mail. */
export interface Account {
  id: string;
  email?: string | null;
  [field: string]: unknown;
}

export type TourRole = 'admin' | 'editor' | 'commenter' | 'viewer';
export type ArtistMemberRole = 'admin' | 'editor' | 'viewer';
export type ArtistRole = 'owner' | ArtistMemberRole;

export interface EffectivePermissions {
  canView: boolean;
  canEdit: boolean;
  canComment: boolean;
  isTourAdmin: boolean;
  isOrgAdmin: boolean;
  isSuperAdmin: boolean;
  tourRole: string | null;
}

export function noPermissions(): EffectivePermissions {
  return { canView: false, canEdit: false, canComment: false, isTourAdmin: false, isOrgAdmin: false, isSuperAdmin: false, tourRole: null };
}

export interface ModuleAccessResult {
  allowed: boolean;
  reason: string;
  module: string;
  error?: string;
  debug?: unknown;
  [field: string]: unknown;
}

/** An artist member as `getArtistMembers` answers it. */
export type ArtistMemberView = Row & {
  id: string;
  user_id?: string | null;
  role?: string | null;
  invited_email?: string | null;
  profile_email: string | null;
  profile_name: string | null;
};

/** The lower-cased, trimmed form e-mails are compared in. */
export { textKey as normaliseEmail } from '../../foundation/textKeys';
