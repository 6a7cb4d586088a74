// A record this device could not send, where the user sees it: which record, why (in the user's words), what
// waits for it and the way out; the caller adds the actions that fit the place (rename, discard).
import { CloudOff } from 'lucide-react';
import type { ReactNode } from 'react';
import { cn } from '../../foundation/ui/cn';
import type { RefusedRecord } from '../../store/sync/refusals';
import { waitingLine } from './refusalNotice';

export function RefusedRecordNotice({ refusal, children, className }: { refusal: RefusedRecord; children?: ReactNode; className?: string }) {
  const waiting = waitingLine(refusal);
  return (
    <div
      role="alert"
      data-testid="refused-record"
      className={cn('flex items-start gap-2 rounded-lg border border-destructive/40 bg-destructive/10 px-3 py-2.5 text-sm', className)}
    >
      <CloudOff className="mt-0.5 h-4 w-4 shrink-0 text-destructive" aria-hidden />
      <div className="min-w-0 flex-1 space-y-1">
        <p className="font-semibold text-foreground">{refusal.title} could not be sent</p>
        <p className="text-destructive">{refusal.reason}.</p>
        {waiting && <p className="text-muted-foreground">{waiting}.</p>}
        <p className="text-muted-foreground">{refusal.fix}</p>
        {children ? <div className="flex flex-wrap gap-2 pt-1">{children}</div> : null}
      </div>
    </div>
  );
}
