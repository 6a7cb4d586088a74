// The word that a newer build of Tourvane replaced the one this tab runs: a page could not load its script. The
// page on screen stays as it is, so the user can save or copy what they typed before reloading.
import { RotateCw, X } from 'lucide-react';
import { useEffect, useState } from 'react';
import { Button } from '../../foundation/ui/button';
import { NEW_VERSION_EVENT, listenForFailedPreloads } from './chunkLoad';

export function NewVersionNotice() {
  const [shown, setShown] = useState(false);
  useEffect(() => {
    const show = () => setShown(true);
    window.addEventListener(NEW_VERSION_EVENT, show);
    const stopPreloads = listenForFailedPreloads(window);
    return () => {
      window.removeEventListener(NEW_VERSION_EVENT, show);
      stopPreloads();
    };
  }, []);
  if (!shown) return null;
  return (
    <div
      role="alert"
      data-testid="new-version-notice"
      className="fixed inset-x-3 bottom-3 z-[100] mx-auto flex max-w-xl flex-wrap items-center gap-3 rounded-xl border border-primary/40 bg-surface px-4 py-3 text-sm text-foreground shadow-xl"
    >
      <div className="min-w-0 flex-1">
        <p className="font-semibold">A new version of Tourvane is available</p>
        <p className="text-muted-foreground">
          That page belongs to the new version. What you typed here is kept: save or copy it, then reload to use the new version.
        </p>
      </div>
      <Button size="sm" onClick={() => window.location.reload()}>
        <RotateCw className="h-4 w-4" aria-hidden />
        Reload
      </Button>
      <Button size="sm" variant="ghost" aria-label="Later" onClick={() => setShown(false)}>
        <X className="h-4 w-4" aria-hidden />
      </Button>
    </div>
  );
}
