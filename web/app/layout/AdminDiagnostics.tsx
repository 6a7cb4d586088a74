import { ChevronDown, ChevronUp, X } from 'lucide-react';
import { useEffect, useState } from 'react';
import { useLocation } from 'react-router';
import { Button } from '../../foundation/ui/button';
import { contextFromQuery, diagnosticsReport, recordNavigation, type NavigationEntry } from './diagnosticsLog';
import type { FrameUser } from './frameTypes';
import { toast } from '../../foundation/ui/toaster';

interface LastError {
  message: string;
  time: string;
  stack: string;
}

const show = (value: string | null) => value ?? 'null';

/** A button at the foot of every page for administrators, opening a floating panel: the route, the page context, the last error and recent navigation. */
export function AdminDiagnostics({ user }: { user: FrameUser }) {
  const location = useLocation();
  const route = location.pathname + location.search;
  const [open, setOpen] = useState(false);
  const [folded, setFolded] = useState(false);
  const [lastError, setLastError] = useState<LastError | null>(null);
  const [navigation, setNavigation] = useState<NavigationEntry[]>(() => recordNavigation([], route, new Date().toLocaleTimeString()));

  useEffect(() => {
    const onError = (event: ErrorEvent) => {
      const error = event.error instanceof Error ? event.error : null;
      setLastError({
        message: error?.message ?? event.message,
        time: new Date().toLocaleTimeString(),
        stack: (error?.stack ?? '').split('\n').slice(0, 3).join('\n'),
      });
    };
    window.addEventListener('error', onError);
    return () => window.removeEventListener('error', onError);
  }, []);

  useEffect(() => {
    const onPop = () => {
      const target = window.location.hash ? window.location.hash.slice(1) : window.location.pathname + window.location.search;
      setNavigation((log) => recordNavigation(log, target, new Date().toLocaleTimeString()));
    };
    window.addEventListener('popstate', onPop);
    return () => window.removeEventListener('popstate', onPop);
  }, []);

  const context = contextFromQuery(location.search, user);

  if (!open) {
    return (
      // In the page's flow below the footer, never floating: a fixed button would cover whatever scrolls under it.
      <div className="flex justify-end px-4 pb-4">
        <button type="button" className="rounded-full bg-red-600 px-4 py-2 text-sm font-semibold text-white shadow-lg" onClick={() => setOpen(true)}>
          🔍 Diagnostics
        </button>
      </div>
    );
  }

  const copy = async () => {
    await navigator.clipboard.writeText(diagnosticsReport(route, context, navigation, lastError));
    toast.success('Diagnostics copied to clipboard');
  };

  return (
    <section aria-label="Admin Diagnostics" className="fixed bottom-4 right-4 z-40 w-96 max-w-[calc(100vw-2rem)] rounded-2xl border border-red-600 bg-surface p-4 text-xs text-foreground shadow-2xl">
      <div className="flex items-center justify-between">
        <h2 className="text-sm font-semibold">Admin Diagnostics</h2>
        <div className="flex gap-1">
          <button type="button" aria-label={folded ? 'Unfold' : 'Fold'} onClick={() => setFolded(!folded)} className="rounded p-1 hover:bg-surface-raised">
            {folded ? <ChevronUp className="h-4 w-4" /> : <ChevronDown className="h-4 w-4" />}
          </button>
          <button type="button" aria-label="Close" onClick={() => setOpen(false)} className="rounded p-1 hover:bg-surface-raised">
            <X className="h-4 w-4" />
          </button>
        </div>
      </div>
      {folded ? null : (
        <div className="mt-3 space-y-3 font-mono">
          <div>
            <p className="font-sans font-semibold">Current Route</p>
            <p className="break-all">{route}</p>
          </div>
          <div>
            <p className="font-sans font-semibold">Context</p>
            <p>
              user: {show(context.userId)} ({show(context.email)})
            </p>
            <p>role: {show(context.role)}</p>
            <p>tourId: {show(context.tourId)}</p>
            <p>artistId: {show(context.artistId)}</p>
            <p>artistName: {show(context.artistName)}</p>
          </div>
          <div>
            <p className="font-sans font-semibold">Last Error</p>
            {lastError ? (
              <>
                <p>{lastError.message}</p>
                <p>{lastError.time}</p>
                <pre className="whitespace-pre-wrap">{lastError.stack}</pre>
              </>
            ) : (
              <p>null</p>
            )}
          </div>
          <div>
            <p className="font-sans font-semibold">Navigation (last 10)</p>
            {navigation.map((entry, index) => (
              <p key={index}>
                {entry.time} → {entry.to}
              </p>
            ))}
          </div>
          <Button size="sm" variant="secondary" onClick={() => void copy().catch(() => undefined)}>
            Copy All Data
          </Button>
        </div>
      )}
    </section>
  );
}
