// What a submission of the landing form does in each mode, apart from the page that draws it.
import type { AuthApi } from '../wiring/auth';
import { newPasswordProblem } from './passwordRules';

export type LandingMode = 'signin' | 'signup' | 'forgot';

export interface LandingFields {
  email: string;
  password: string;
  confirmation: string;
  fullName: string;
}

export type LandingOutcome =
  | { kind: 'error'; message: string }
  /** Signed in: show the text, then load "/" afresh. */
  | { kind: 'signedIn'; message: string }
  /** Account created: show the text and empty every field. */
  | { kind: 'signedUp'; message: string }
  /** Reset e-mail sent: show the text, then return to sign-in with the e-mail emptied. */
  | { kind: 'resetSent'; message: string };

export const SIGNED_IN_REDIRECT_MS = 1000;
export const BACK_TO_SIGNIN_MS = 3000;

type LandingAuth = Pick<AuthApi, 'signIn' | 'signUp' | 'updateMe' | 'resetPassword'>;

class SubmissionError extends Error {}

function failWith(error: { message?: string } | null | undefined): void {
  if (error) throw new SubmissionError(error.message ?? '');
}

const NETWORK_WORDS = ['fetch', 'network', 'Failed to fetch'];

/** The words shown for a failed submission: network trouble is told apart from refused credentials. */
export function failureMessage(message: string | undefined, online: boolean): string {
  if (message && NETWORK_WORDS.some((word) => message.includes(word))) {
    return online
      ? 'Network error. Check your internet connection.'
      : "Unable to sign in offline. Make sure you've logged in at least once while online.";
  }
  return message || 'An error occurred.';
}

export async function submitLanding(
  mode: LandingMode,
  fields: LandingFields,
  online: boolean,
  auth: LandingAuth,
): Promise<LandingOutcome> {
  if (!online && mode === 'signup') return { kind: 'error', message: 'You need an internet connection to create an account.' };
  if (!online && mode === 'forgot') return { kind: 'error', message: 'You need an internet connection to reset your password.' };
  try {
    if (mode === 'signin') {
      const answer = await auth.signIn(fields.email, fields.password);
      failWith(answer.error);
      if (!answer.data?.user) throw new SubmissionError('');
      return { kind: 'signedIn', message: 'Signed in! Redirecting...' };
    }
    if (mode === 'signup') {
      const problem = newPasswordProblem(fields.password, fields.confirmation);
      if (problem) return { kind: 'error', message: problem };
      const answer = await auth.signUp(fields.email, fields.password, fields.fullName);
      failWith(answer.error);
      if (answer.data?.user && fields.fullName.trim()) {
        await auth.updateMe({ full_name: fields.fullName.trim() }).catch(() => undefined);
      }
      return { kind: 'signedUp', message: 'Account created! Check your email to verify.' };
    }
    const answer = await auth.resetPassword(fields.email);
    failWith(answer.error);
    return { kind: 'resetSent', message: 'Password reset email sent!' };
  } catch (error) {
    const message = error instanceof Error ? error.message : undefined;
    return { kind: 'error', message: failureMessage(message, online) };
  }
}
