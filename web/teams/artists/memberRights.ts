// What a member row of an artist's Users tab shows and offers. The artist's owner (the user whose e-mail is the
// artist's owner_email) has full access whatever the membership rows say, and cannot be removed from the artist
// they own: their row shows every module ticked, fixed, and no remove button.
import { ALL_MODULES, type ModuleKey } from '../../backend/permissions/modules';
import { sameEmail } from '../../foundation/textKeys';
import type { ArtistMemberView } from './artistStore';

export interface MemberRights {
  owner: boolean;
  /** The modules shown ticked. */
  modules: readonly string[];
  /** Whether the role, the modules and the removal can be changed on this row. */
  editable: boolean;
}

export function memberRights(member: ArtistMemberView, modules: readonly string[], ownerEmail: string | null | undefined): MemberRights {
  const owner = sameEmail(member.profile_email, ownerEmail) || (!member.profile_email && sameEmail(member.invited_email, ownerEmail));
  return owner ? { owner, modules: ALL_MODULES as readonly ModuleKey[], editable: false } : { owner, modules, editable: true };
}
