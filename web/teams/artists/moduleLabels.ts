// How module keys read on the page: words capitalised, underscores as spaces.
import { ALL_MODULES, type ModuleKey } from '../../backend/permissions/modules';

export function moduleLabel(key: string): string {
  return key
    .split('_')
    .map((word) => (word ? word[0].toUpperCase() + word.slice(1) : word))
    .join(' ');
}

/** Modules preset for a new invitation: all but merch. */
export const DEFAULT_INVITE_MODULES: readonly ModuleKey[] = ALL_MODULES.filter((key) => key !== 'merch');

/** The member's name as the user list shows it. */
export function memberLabel(member: { profile_name?: string | null; profile_email?: string | null; invited_email?: string | null }): string {
  return member.profile_name || member.profile_email || member.invited_email || 'Unknown';
}
