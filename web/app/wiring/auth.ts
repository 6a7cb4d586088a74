// The sign-in operations the app folder calls. Pages and their logic depend on the narrow `AuthApi`
// below (tests give small fakes of it); the real `auth` must keep satisfying it. It is taken from
// `appClient`, whose import also wires sign-in to the local store and the full synchronisation.
import { appClient } from './appClient';

export interface AuthUser {
  id: string;
  email?: string | null;
  [field: string]: unknown;
}

interface ErrorAnswer {
  error: { message?: string } | null;
}

export interface AuthAnswer extends ErrorAnswer {
  data: { user: { id: string; email?: string | null } | null } | null;
}

export interface AuthApi {
  isAuthenticated(): Promise<boolean>;
  signIn(email: string, password: string): Promise<AuthAnswer>;
  signUp(email: string, password: string, fullName?: string): Promise<AuthAnswer>;
  resetPassword(email: string): Promise<ErrorAnswer>;
  updatePassword(password: string): Promise<ErrorAnswer>;
  /** The account of a reset link opened in a browser that did not ask for it, held until the user acts. */
  heldRecoveryAccount(): { email: string | null } | null;
  updatePasswordThroughHeldLink(password: string): Promise<ErrorAnswer>;
  updateMe(changes: Record<string, unknown>): Promise<unknown>;
  getCurrentSession(): Promise<{ data: { session: unknown | null }; error: unknown }>;
  me(): Promise<AuthUser>;
  logout(): Promise<void>;
}

export const auth: AuthApi = appClient.auth;
