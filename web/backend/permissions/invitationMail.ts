// Telling an invited address about its invitation: one e-mail through the backend's mail function, and
// an outcome that says exactly what happened, so that no screen claims a mail that was not queued.
import { permissionDeps } from './dependencies';
import type { Row } from './types';

/** What became of an invitation: whether the address is a known account and whether a mail went out. */
export interface InvitationNotice {
  /** The address belongs to an account the inviter already works with. */
  knownAccount: boolean;
  /** The backend accepted the invitation e-mail for delivery. */
  mailed: boolean;
  /** Why no mail was sent, when none was. */
  mailProblem: string | null;
}

export interface InvitationMail {
  to: string;
  subject: string;
  body: string;
}

/** The invitation e-mail: who invites, to what, as which role, and how to accept. */
export function invitationMail(input: { to: string; inviter: string; place: string; role: string; siteAddress: string }): InvitationMail {
  const { to, inviter, place, role, siteAddress } = input;
  return {
    to,
    subject: `${inviter} invited you to ${place} on Tourvane`,
    body: [
      `${inviter} has invited you to ${place} as ${role} on Tourvane.`,
      '',
      `Sign in with this address (${to}) to accept, or create an account with it if you have none yet:`,
      siteAddress,
      '',
      'You will see it on your home page as soon as you are signed in.',
    ].join('\n'),
  };
}

function problemOf(answer: { data: unknown; error: { message?: string } | null }): string | null {
  if (answer.error) return answer.error.message || 'the mail service did not answer';
  const data = answer.data as Row | null;
  if (data && typeof data === 'object' && data.success === false) return typeof data.error === 'string' ? data.error : 'the mail service refused it';
  return null;
}

/** Queues the invitation e-mail; never throws (a mail that cannot go out leaves the invitation standing). */
export async function mailInvitation(mail: InvitationMail): Promise<Pick<InvitationNotice, 'mailed' | 'mailProblem'>> {
  try {
    const problem = problemOf(await permissionDeps().invokeFunction('send-email', { to: mail.to, subject: mail.subject, body: mail.body }));
    if (problem) console.warn('[Permissions] Invitation e-mail not sent:', problem);
    return { mailed: problem === null, mailProblem: problem };
  } catch (error) {
    const problem = error instanceof Error ? error.message : String(error);
    console.warn('[Permissions] Invitation e-mail not sent:', problem);
    return { mailed: false, mailProblem: problem };
  }
}

/** The inviter's name for the mail: the profile's full name, else the e-mail, else "A colleague". */
export async function inviterName(): Promise<string> {
  try {
    const deps = permissionDeps();
    const user = await deps.backendUser();
    if (!user?.id) return 'A colleague';
    const { data } = await deps.backend.select('profiles', 'full_name', { eq: { id: user.id } }, 1);
    const fullName = data?.[0]?.full_name;
    if (typeof fullName === 'string' && fullName.trim()) return fullName.trim();
    return typeof user.email === 'string' && user.email ? user.email : 'A colleague';
  } catch {
    return 'A colleague';
  }
}
