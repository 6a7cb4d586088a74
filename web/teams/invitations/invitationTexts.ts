// What the screen says after someone was invited: whether the address is an account the inviter works
// with, and whether an e-mail really went out. Nothing here claims a mail the backend did not accept.
import type { InvitationNotice } from '../../backend/permissions/invitationMail';

/** The note under a membership that nobody has claimed yet. */
export const PENDING_MEMBER_NOTE = 'Pending - joins when they sign in with this address';

function mailSentence(notice: InvitationNotice): string {
  return notice.mailed ? 'An invitation e-mail is on its way.' : `No e-mail was sent (${notice.mailProblem ?? 'unknown reason'}): please let them know yourself.`;
}

/**
 * The toast description after inviting `email` as `role` to `place` ("this artist", "this tour"). Without a
 * notice nothing is known about a mail, so nothing is said about one.
 */
export function invitationOutcome(email: string, role: string, place: string, notice: InvitationNotice | null): string {
  const who = notice?.knownAccount
    ? `${email} already has an account: they join ${place} as ${role} as soon as they are signed in.`
    : `${email} is invited to ${place} as ${role} and stays pending until someone signs up or signs in with that address.`;
  return notice ? `${who} ${mailSentence(notice)}` : who;
}
