import { Download, X } from 'lucide-react';
import { useEffect, useState } from 'react';
import { Button } from '../../foundation/ui/button';
import { checkForUpdate, installUpdate, type AvailableUpdate, type UpdaterPort } from './updateFlow';

export const UPDATE_CHECK_DELAY_MS = 5000;

/**
 * Desktop only: 5 s after the frame opens, asks the updater once; offers the update until "Later",
 * then downloads, installs and relaunches on "Update Now".
 */
export function UpdateBanner({ updater, enabled }: { updater: UpdaterPort; enabled: boolean }) {
  const [update, setUpdate] = useState<AvailableUpdate | null>(null);
  const [dismissed, setDismissed] = useState(false);
  const [percent, setPercent] = useState<number | null>(null);

  useEffect(() => {
    if (!enabled) return;
    let active = true;
    const timer = window.setTimeout(() => {
      void checkForUpdate(updater).then((found) => {
        if (active && found) setUpdate(found);
      });
    }, UPDATE_CHECK_DELAY_MS);
    return () => {
      active = false;
      window.clearTimeout(timer);
    };
  }, [updater, enabled]);

  if (!update || dismissed) return null;

  const startUpdate = () => {
    setPercent(0);
    void installUpdate(updater, setPercent).then((outcome) => {
      if (outcome !== 'relaunching') setPercent(null);
    });
  };

  return (
    <div role="status" className="fixed bottom-6 left-6 z-50 w-80 rounded-2xl border border-border bg-surface p-4 text-foreground shadow-2xl">
      <div className="flex items-start gap-3">
        <Download className="mt-0.5 h-5 w-5 text-primary" aria-hidden />
        <div className="flex-1">
          <p className="font-semibold">Update Available</p>
          <p className="text-sm text-muted-foreground">Version {update.version} is ready to install</p>
        </div>
        <button type="button" aria-label="Close" className="rounded p-1 text-muted-foreground hover:text-foreground" onClick={() => setDismissed(true)}>
          <X className="h-4 w-4" />
        </button>
      </div>
      {percent === null ? (
        <div className="mt-3 flex gap-2">
          <Button size="sm" onClick={startUpdate}>
            Update Now
          </Button>
          <Button size="sm" variant="ghost" onClick={() => setDismissed(true)}>
            Later
          </Button>
        </div>
      ) : (
        <div className="mt-3">
          <p className="text-sm">Downloading... {percent}%</p>
          <div className="mt-2 h-2 overflow-hidden rounded-full bg-muted" role="progressbar" aria-valuenow={percent} aria-valuemin={0} aria-valuemax={100}>
            <div className="h-full bg-primary transition-all" style={{ width: `${percent}%` }} />
          </div>
        </div>
      )}
    </div>
  );
}
