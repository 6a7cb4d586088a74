import { AlertTriangle, Home, RotateCw } from 'lucide-react';
import { useState } from 'react';
import { isRouteErrorResponse, useNavigate, useRouteError } from 'react-router';
import { isChunkLoadFailure } from './newVersion/chunkLoad';
import { settings } from '../foundation/settings';
import { Button } from '../foundation/ui/button';
import { Logo } from '../foundation/ui/logo';

export interface RouteErrorReport {
  message: string;
  details?: string;
  status?: number;
}

function stringField(value: unknown, name: string): string | undefined {
  if (!value || typeof value !== 'object') return undefined;
  const field = (value as Record<string, unknown>)[name];
  return typeof field === 'string' && field ? field : undefined;
}

/** What the error screen tells about a route error: its words, its stack and its HTTP-like status. */
export function describeRouteError(error: unknown): RouteErrorReport {
  const status = isRouteErrorResponse(error) ? error.status : undefined;
  // A route error response made from a thrown error keeps that error beside its status.
  const inner = error && typeof error === 'object' ? (error as { error?: unknown }).error : undefined;
  const message =
    stringField(error, 'statusText') ??
    stringField(error, 'message') ??
    stringField(error, 'text') ??
    (isRouteErrorResponse(error) && typeof error.data === 'string' && error.data ? error.data : undefined) ??
    'An unexpected error occurred';
  const details = stringField(error, 'stack') ?? stringField(inner, 'stack');
  return { message, details, status };
}

/** Replaces a route (the frame included) that failed to load or render. */
export function ErrorScreen() {
  const error = useRouteError();
  const navigate = useNavigate();
  const [showDetails, setShowDetails] = useState(false);
  const report = describeRouteError(error);

  const goHome = () => {
    try {
      void navigate('/');
      setTimeout(() => window.location.reload(), 50);
    } catch {
      window.location.reload();
    }
  };

  return (
    <div className="flex min-h-screen items-center justify-center bg-background p-6 text-foreground">
      <div className="flex w-full max-w-lg flex-col items-center gap-5 rounded-2xl border border-border bg-surface p-8 text-center shadow-xl">
        <Logo className="h-14 w-14" />
        <AlertTriangle className="h-8 w-8 text-destructive" aria-hidden />
        <h1 className="text-2xl font-semibold">Something went wrong</h1>
        <p className="text-muted-foreground">
          {report.status !== undefined && `Error ${report.status} — `}the app hit an unexpected problem.
        </p>
        {isChunkLoadFailure(error) ? <p className="font-medium">A new version of Tourvane is available: reload to use it.</p> : null}
        <p className="text-sm text-muted-foreground">
          Try reloading. If it keeps happening, tap "Show details" and send the text below to{' '}
          {settings.supportInboxEmail ? (
            <a className="text-primary hover:underline" href={'mailto:' + settings.supportInboxEmail}>
              {settings.supportInboxEmail}
            </a>
          ) : (
            'support'
          )}
          .
        </p>
        <div className="flex flex-wrap justify-center gap-2">
          <Button onClick={() => window.location.reload()}>
            <RotateCw className="h-4 w-4" aria-hidden />
            Reload
          </Button>
          <Button variant="secondary" onClick={goHome}>
            <Home className="h-4 w-4" aria-hidden />
            Go home
          </Button>
          <Button variant="ghost" onClick={() => setShowDetails((shown) => !shown)}>
            {showDetails ? 'Hide details' : 'Show details'}
          </Button>
        </div>
        {showDetails && (
          <div className="w-full rounded-lg border border-border bg-input p-3 text-left">
            <p className="text-sm font-bold break-words">{report.message}</p>
            {report.details && (
              <pre className="mt-2 max-h-64 overflow-auto text-xs whitespace-pre-wrap text-muted-foreground">{report.details}</pre>
            )}
          </div>
        )}
      </div>
    </div>
  );
}
