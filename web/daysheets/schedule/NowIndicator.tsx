// The red "now" line across the running item, at the share of it that has passed.
import { clockText } from './nowIndicator';

export function NowIndicator({ progress, nowMinutes }: { progress: number; nowMinutes: number }) {
  return (
    <div data-testid="now-indicator" className="pointer-events-none absolute inset-x-0 z-10 flex items-center transition-[top] duration-[400ms] ease-in-out" style={{ top: `${progress * 100}%` }}>
      <span className="h-2.5 w-2.5 -translate-x-1/2 rounded-full bg-red-500" />
      <span className="-translate-y-1/2 rounded bg-red-500 px-1.5 text-[10px] font-bold text-white">NOW {clockText(nowMinutes)}</span>
      <span className="h-0.5 flex-1 bg-red-500" />
    </div>
  );
}
