import { CheckCircle2, Loader2, XCircle } from 'lucide-react';
import { useEffect, useState } from 'react';
import { useNavigate } from 'react-router';
import { isDesktop } from '../../foundation/platform';
import { pagePath } from '../navigation/pagePath';
import { getUrlParams } from '../navigation/urlParams';
import { cn } from '../../foundation/ui/cn';
import { invokeBackendFunction, invokeEdgeFunction } from '../wiring/edgeFunctions';
import { PENDING_PROVIDER_KEY, runOAuthCallback, type OAuthView } from './oauthCallbackFlow';

function StatusIcon({ status, large }: { status: OAuthView['status']; large: boolean }) {
  const size = large ? 'h-16 w-16' : 'h-8 w-8';
  if (status === 'processing') return <Loader2 className={cn(size, 'animate-spin text-primary')} aria-label="Working" />;
  if (status === 'success') return <CheckCircle2 className={cn(size, 'text-success')} aria-hidden />;
  return <XCircle className={cn(size, 'text-destructive')} aria-hidden />;
}

export default function OAuthCallback() {
  const navigate = useNavigate();
  const [view, setView] = useState<OAuthView>({ status: 'processing', message: 'Completing authentication...', relay: false });

  useEffect(() => {
    let active = true;
    const timers: ReturnType<typeof setTimeout>[] = [];
    const params = getUrlParams();
    void runOAuthCallback(
      {
        code: params.get('code'),
        error: params.get('error'),
        state: params.get('state'),
        openedByAnotherWindow: Boolean(window.opener),
        insideDesktopApp: isDesktop(),
      },
      {
        depositCode: (body) => invokeBackendFunction('deposit-oauth-code', body),
        connectProvider: (body) => invokeEdgeFunction('connect-email-provider', body),
        readPendingProvider: () => sessionStorage.getItem(PENDING_PROVIDER_KEY),
        removePendingProvider: () => sessionStorage.removeItem(PENDING_PROVIDER_KEY),
        answerOpener: (message) => {
          (window.opener as Window).postMessage(message, window.location.origin);
          window.close();
        },
        show: (next) => {
          if (active) setView(next);
        },
        goToProfileAfter: (delayMs) => timers.push(setTimeout(() => navigate(pagePath('Profile')), delayMs)),
      },
    );
    return () => {
      active = false;
      timers.forEach(clearTimeout);
    };
  }, [navigate]);

  if (view.relay) {
    return (
      <div className="flex min-h-screen items-center justify-center bg-background p-6 text-foreground">
        <div className="flex w-full max-w-md flex-col items-center gap-5 rounded-2xl border border-border bg-surface p-8 text-center">
          <StatusIcon status={view.status} large />
          <p
            className={cn(
              'text-base',
              view.status === 'success' && 'text-success',
              view.status === 'error' && 'text-destructive',
            )}
          >
            {view.message}
          </p>
          {view.status === 'success' && (
            <div className="w-full rounded-xl border border-border bg-surface-raised p-4 text-left text-sm">
              <p className="mb-1 font-semibold">Desktop App</p>
              <p className="text-muted-foreground">Your email has been connected successfully.</p>
              <p className="text-muted-foreground">You can now close this browser window and return to the Tourvane desktop app.</p>
            </div>
          )}
          {view.status === 'error' && (
            <div className="w-full rounded-xl border border-destructive/40 bg-destructive/10 p-4 text-sm text-destructive">
              Please return to the desktop app and try connecting again.
            </div>
          )}
        </div>
      </div>
    );
  }

  return (
    <div className="flex min-h-screen flex-col items-center justify-center gap-3 bg-background p-6 text-center text-foreground">
      <StatusIcon status={view.status} large={false} />
      <p className="text-sm">{view.message}</p>
      {view.status !== 'processing' && <p className="text-xs text-muted-foreground">Redirecting to profile...</p>}
    </div>
  );
}
