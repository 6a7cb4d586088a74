// What the mail provider's consent screen returns to: a relay for the desktop application, a pop-up that
// hands the code to its opener, or the same window finishing the connection itself.

export const PENDING_PROVIDER_KEY = 'oauth_pending_provider';
export const SUCCESS_REDIRECT_MS = 2000;
export const ERROR_REDIRECT_MS = 3000;

export type OAuthStatus = 'processing' | 'success' | 'error';

export interface OAuthView {
  status: OAuthStatus;
  message: string;
  relay: boolean;
}

interface FunctionAnswer {
  data: unknown;
  error: { message?: string } | null;
}

export interface OAuthCallbackInput {
  code: string | null;
  error: string | null;
  state: string | null;
  openedByAnotherWindow: boolean;
  insideDesktopApp: boolean;
}

export interface OAuthCallbackDeps {
  depositCode(body: { state: string; code: string }): Promise<FunctionAnswer>;
  connectProvider(body: { provider: string; code: string }): Promise<FunctionAnswer>;
  readPendingProvider(): string | null;
  removePendingProvider(): void;
  /** Posts to the opening window, restricted to this page's own origin, then closes this one. */
  answerOpener(message: { type: 'oauth_callback'; code: string | null; error: string | null }): void;
  show(view: OAuthView): void;
  /** Leaves for the profile page after the delay. */
  goToProfileAfter(delayMs: number): void;
}

function field(data: unknown, name: string): unknown {
  return data && typeof data === 'object' ? (data as Record<string, unknown>)[name] : undefined;
}

function textField(data: unknown, name: string): string | undefined {
  const value = field(data, name);
  return typeof value === 'string' && value ? value : undefined;
}

function connectionFailure(answer: FunctionAnswer | undefined, thrown?: unknown): string {
  if (thrown instanceof Error && thrown.message) return thrown.message;
  return answer?.error?.message || textField(answer?.data, 'error') || 'Connection failed';
}

export async function runOAuthCallback(input: OAuthCallbackInput, deps: OAuthCallbackDeps): Promise<void> {
  const { code, error, state } = input;

  if (state) {
    const relay = (status: OAuthStatus, message: string) => deps.show({ status, message, relay: true });
    if (error) return relay('error', 'OAuth error: ' + error);
    if (!code) return relay('error', 'No authorization code received');
    relay('processing', 'Completing authentication…');
    try {
      const answer = await deps.depositCode({ state, code });
      const refused = answer.error?.message || textField(answer.data, 'error');
      if (answer.error || field(answer.data, 'error')) return relay('error', refused || 'Failed to relay code to the app');
      return relay('success', 'Authorization complete. You can close this tab and return to the Tourvane app.');
    } catch (thrown) {
      console.error('[OAuthCallback] deposit-oauth-code failed:', thrown);
      return relay('error', (thrown instanceof Error && thrown.message) || 'Failed to relay code to the app');
    }
  }

  if (input.openedByAnotherWindow) {
    deps.answerOpener({ type: 'oauth_callback', code, error });
    return;
  }

  const pending = deps.readPendingProvider();
  const plain = (status: OAuthStatus, message: string) => deps.show({ status, message, relay: false });

  if (error) {
    plain('error', 'OAuth error: ' + error);
    deps.removePendingProvider();
    return deps.goToProfileAfter(ERROR_REDIRECT_MS);
  }
  if (!code) {
    plain('error', 'No authorization code received');
    deps.removePendingProvider();
    return deps.goToProfileAfter(ERROR_REDIRECT_MS);
  }

  if (!pending) {
    if (input.insideDesktopApp) {
      plain('error', 'No pending OAuth request found');
      return deps.goToProfileAfter(ERROR_REDIRECT_MS);
    }
    // Finishing in a browser the connection started elsewhere: the page stays, as there is no profile to return to.
    const relay = (status: OAuthStatus, message: string) => deps.show({ status, message, relay: true });
    relay('processing', 'Connecting your email account...');
    let answer: FunctionAnswer | undefined;
    try {
      answer = await deps.connectProvider({ provider: 'gmail', code });
    } catch (thrown) {
      console.error('[OAuthCallback] Error:', thrown);
      return relay('error', connectionFailure(undefined, thrown));
    }
    if (!answer.error && field(answer.data, 'success') === true) {
      return relay('success', 'Successfully connected ' + (textField(answer.data, 'connected_email') ?? 'Gmail'));
    }
    return relay('error', connectionFailure(answer));
  }

  plain('processing', 'Connecting your email account...');
  let answer: FunctionAnswer | undefined;
  try {
    answer = await deps.connectProvider({ provider: pending, code });
  } catch (thrown) {
    console.error('[OAuthCallback] Error:', thrown);
    deps.removePendingProvider();
    plain('error', connectionFailure(undefined, thrown));
    return deps.goToProfileAfter(ERROR_REDIRECT_MS);
  }
  deps.removePendingProvider();
  if (!answer.error && field(answer.data, 'success') === true) {
    plain('success', 'Successfully connected ' + (textField(answer.data, 'connected_email') ?? pending));
    return deps.goToProfileAfter(SUCCESS_REDIRECT_MS);
  }
  plain('error', connectionFailure(answer));
  return deps.goToProfileAfter(ERROR_REDIRECT_MS);
}
