import { RefreshCw } from 'lucide-react';
import { PULL_TRIGGER_PX } from './mobileGestures';

/** The pull-to-refresh indicator at the top of the window: it grows with the pull and spins while refreshing. */
export function PullRefreshIndicator({ pull, refreshing }: { pull: number; refreshing: boolean }) {
  if (pull <= 0 && !refreshing) return null;
  const height = refreshing ? PULL_TRIGGER_PX : pull;
  const ready = refreshing || pull >= PULL_TRIGGER_PX;
  return (
    <div
      data-testid="pull-refresh-indicator"
      role="status"
      aria-label={refreshing ? 'Refreshing' : ready ? 'Release to refresh' : 'Pull to refresh'}
      className="pointer-events-none fixed inset-x-0 top-0 z-[90] flex items-end justify-center overflow-hidden"
      style={{ height }}
    >
      <div className="mb-2 flex h-9 w-9 items-center justify-center rounded-full border border-border bg-surface shadow-lg">
        <RefreshCw
          className={'h-5 w-5 ' + (ready ? 'text-primary ' : 'text-muted-foreground ') + (refreshing ? 'animate-spin' : '')}
          style={refreshing ? undefined : { transform: `rotate(${(height / PULL_TRIGGER_PX) * 270}deg)` }}
        />
      </div>
    </div>
  );
}
