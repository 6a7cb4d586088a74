// The profile's mail connection: "Connect Gmail" (desktop relay or browser pop-up), the connected address
// with its last sync and "Disconnect", and for administrators the sign-in diagnostics.
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { Mail } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { useConfirm } from '../../../foundation/confirm/useConfirm';
import { isDesktop } from '../../../foundation/platform';
import { settings } from '../../../foundation/settings';
import { Button } from '../../../foundation/ui/button';
import { Card, CardContent, CardHeader, CardTitle } from '../../../foundation/ui/card';
import { remoteActions } from '../../../backend/remoteActions';
import { shell } from '../../../foundation/native/desktopShell';
import {
  connectEmailProvider,
  disconnectEmailProvider,
  getEmailConnectionStatus,
  getOAuthDiagnostics,
  invokeEdgeFunction,
} from '../../../backend/edgeFunctionInvoker';
import { connectMailProvider, REDIRECT_STORAGE_KEY, type ConnectDeps } from './connectMailProvider';
import { connectionStatusKey, connectedMailbox, readConnectionStatus, type ConnectionStatus } from './connectionStatus';
import { toast } from '../../../foundation/ui/toaster';
import { showOutcome } from '../../../foundation/feedback/outcomeToast';

interface Props {
  currentUser: { id: string; email?: string | null; role?: string | null };
  lightMode: boolean;
}

const wait = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/** Waits for the pop-up's one message from this origin, or for the pop-up to close. */
function popupMessage(popup: Window): Promise<{ code: string | null; error: string | null } | null> {
  return new Promise((resolve) => {
    const finish = (value: { code: string | null; error: string | null } | null) => {
      window.removeEventListener('message', onMessage);
      window.clearInterval(closedCheck);
      resolve(value);
    };
    const onMessage = (event: MessageEvent) => {
      if (event.origin !== window.location.origin || event.data?.type !== 'oauth_callback') return;
      popup.close();
      finish({ code: event.data.code ?? null, error: event.data.error ?? null });
    };
    // The pop-up posts its message and closes itself at once: once it is seen closed, one more check passes
    // before listening stops, so a message already on its way is still taken.
    let seenClosed = false;
    const closedCheck = window.setInterval(() => {
      if (seenClosed) finish(null);
      seenClosed = popup.closed;
    }, 500);
    window.addEventListener('message', onMessage);
  });
}

export function EmailConnectionCard({ currentUser }: Props) {
  const queryClient = useQueryClient();
  const { confirm } = useConfirm();
  const [waiting, setWaiting] = useState(false);
  const [showDiagnostics, setShowDiagnostics] = useState(false);
  const cancelled = useRef(false);
  useEffect(() => {
    cancelled.current = false;
    return () => {
      cancelled.current = true;
    };
  }, []);

  const status = useQuery({ queryKey: connectionStatusKey(currentUser.id), queryFn: readConnectionStatus, staleTime: 0, gcTime: 0 });
  const diagnostics = useQuery({
    queryKey: ['emailDiagnostics', currentUser.id],
    queryFn: async () => (await getOAuthDiagnostics()).data as Record<string, unknown> | null,
    enabled: showDiagnostics,
  });
  const mailbox = connectedMailbox(status.data ?? null, 'gmail');

  const refreshStatus = async (): Promise<ConnectionStatus | null> => {
    await queryClient.invalidateQueries({ queryKey: ['emailConnectionStatus'] });
    const answer = await getEmailConnectionStatus();
    return (answer.data as ConnectionStatus | null) ?? null;
  };

  const connectGmail = () => {
    cancelled.current = false;
    const deps: ConnectDeps = {
      settings,
      insideDesktop: isDesktop(),
      origin: window.location.origin,
      storeRedirect: (uri) => sessionStorage.setItem(REDIRECT_STORAGE_KEY, uri),
      storedRedirect: () => sessionStorage.getItem(REDIRECT_STORAGE_KEY),
      connect: (body) => connectEmailProvider(body) as ReturnType<ConnectDeps['connect']>,
      readStatus: refreshStatus,
      alert: showOutcome,
      startFlow: () => invokeEdgeFunction<{ state?: string }>('start-oauth-flow', { provider: 'gmail' }),
      openInSystemBrowser: async (url) => {
        await shell.open(url);
      },
      openWindow: (url, name, features) => window.open(url, name, features),
      readPendingCode: async (state) => {
        const { data, error } = await remoteActions.readOne<{ oauth_code?: string | null }>('pending_oauth_authorizations', state, 'oauth_code', 'Connecting the mail account');
        return { code: data?.oauth_code ?? null, error: error?.message };
      },
      deletePending: async (state) => {
        await remoteActions.deleteUnkeptRows('pending_oauth_authorizations', { id: state }, 'Connecting the mail account');
      },
      wait,
      now: () => Date.now(),
      cancelled: () => cancelled.current,
      onWaiting: setWaiting,
      waitForPopupMessage: popupMessage,
    };
    void connectMailProvider(deps).then(() => queryClient.invalidateQueries({ queryKey: ['emailConnectionStatus'] }));
  };

  const disconnect = async () => {
    const ok = await confirm({
      title: 'Disconnect Email',
      message: 'Disconnect gmail? You will not be able to send emails as yourself until reconnected.',
      confirmText: 'Disconnect',
      cancelText: 'Cancel',
      destructive: true,
    });
    if (!ok) return;
    await disconnectEmailProvider({ provider: 'gmail' });
    await queryClient.invalidateQueries({ queryKey: ['emailConnectionStatus'] });
  };

  const storedRedirect = typeof sessionStorage === 'undefined' ? null : sessionStorage.getItem(REDIRECT_STORAGE_KEY);
  const d = diagnostics.data ?? {};
  const show = (value: unknown) => (value === null || value === undefined || value === '' ? '—' : String(value));

  return (
    <Card data-testid="email-connection-card">
      <CardHeader>
        <CardTitle className="flex items-center gap-2 text-lg">
          <Mail className="h-5 w-5" aria-hidden /> Email Connection
        </CardTitle>
      </CardHeader>
      <CardContent className="flex flex-col gap-4 text-sm">
        <p className="text-muted-foreground">Connect your mailbox to send advancing e-mails as yourself and to see the promoters' replies in the conversation.</p>
        {mailbox ? (
          <div className="flex flex-wrap items-center justify-between gap-3 rounded-lg border border-border p-3">
            <div className="min-w-0">
              <p className="font-medium">Gmail · {mailbox.connected_email}</p>
              <p className="text-xs text-muted-foreground">Last sync: {mailbox.last_sync ? new Date(mailbox.last_sync).toLocaleString() : 'N/A'}</p>
            </div>
            <Button variant="secondary" size="sm" onClick={() => void disconnect()}>
              Disconnect
            </Button>
          </div>
        ) : (
          <div className="flex flex-wrap items-center gap-2">
            <Button onClick={connectGmail} disabled={waiting}>
              {waiting ? 'Waiting for browser sign-in…' : 'Connect Gmail'}
            </Button>
            {waiting && isDesktop() && (
              <Button variant="ghost" onClick={() => (cancelled.current = true)}>
                Cancel
              </Button>
            )}
            <Button variant="secondary" onClick={() => toast.info('Microsoft/Outlook connection coming soon')}>
              Connect Outlook
            </Button>
          </div>
        )}
        {currentUser.role === 'admin' && (
          <div className="flex flex-col gap-2">
            <Button variant="ghost" size="sm" className="self-start" onClick={() => setShowDiagnostics((open) => !open)}>
              {showDiagnostics ? 'Hide' : 'Show'} OAuth Diagnostics
            </Button>
            {showDiagnostics && (
              <dl className="grid grid-cols-[auto_minmax(0,1fr)] gap-x-3 gap-y-1 rounded-lg border border-border p-3 text-xs [overflow-wrap:anywhere]">
                <dt className="text-muted-foreground">Page origin</dt>
                <dd>{window.location.origin}</dd>
                <dt className="text-muted-foreground">Frontend redirect_uri</dt>
                <dd>{storedRedirect ?? 'Not yet requested'}</dd>
                <dt className="text-muted-foreground">Backend redirect_uri</dt>
                <dd>{show(d.redirect_uri_token)}</dd>
                <dt className="text-muted-foreground">Client</dt>
                <dd>client_id: ...{show(d.client_id_last4)}</dd>
                <dt className="text-muted-foreground">Scopes</dt>
                <dd>{show(d.scopes_requested)}</dd>
                <dt className="text-muted-foreground">token_saved</dt>
                <dd>{show(d.token_saved)}</dd>
                <dt className="text-muted-foreground">connected_email</dt>
                <dd>{show(d.connected_email)}</dd>
                <dt className="text-muted-foreground">token_expires_at</dt>
                <dd>{show(d.token_expires_at)}</dd>
                <dt className="text-muted-foreground">Last error</dt>
                <dd>
                  {show(d.last_error_code)} {show(d.last_error_message)}
                </dd>
                <dt className="col-span-2 mt-2 font-medium">Success criteria</dt>
                <dd className="col-span-2 whitespace-pre-line text-muted-foreground">
                  {['- Frontend & backend redirect_uri must match', '- token_saved must be true', '- connected_email must be populated', '- Connection persists after page refresh'].join('\n')}
                </dd>
              </dl>
            )}
          </div>
        )}
      </CardContent>
    </Card>
  );
}
