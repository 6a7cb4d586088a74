// Texts and checks of the tour members page.

export const ROLE_LABELS: Readonly<Record<string, string>> = { admin: 'Admin', editor: 'Editor', commenter: 'Commenter', viewer: 'Viewer' };

export const ROLE_BADGES: Readonly<Record<string, string>> = {
  admin: 'bg-purple-500/15 text-purple-600 dark:text-purple-300',
  editor: 'bg-green-500/15 text-green-700 dark:text-green-300',
  commenter: 'bg-blue-500/15 text-blue-700 dark:text-blue-300',
  viewer: 'bg-slate-500/15 text-slate-600 dark:text-slate-300',
};

/** The initial shown for a member: from the full name, else the e-mail, else "?". */
export function memberInitial(fullName: string | null | undefined, email: string | null | undefined): string {
  const source = fullName?.trim() || email?.trim() || '?';
  return source.charAt(0).toUpperCase();
}

/**
 * Who may manage a tour's members: super administrators, the tour's own administrators, and (our choice)
 * the owner and administrators of the tour's artist, who administer its tours anyway.
 */
export function mayManageMembers(who: { superAdmin: boolean; isTourAdmin: boolean; artistRole: string | null }): boolean {
  return who.superAdmin || who.isTourAdmin || who.artistRole === 'owner' || who.artistRole === 'admin';
}
