import { Alert } from './alert';
import { Button } from './button';
import { InlineLoading } from './spinner';

/**
 * A list that could not be read says so and offers to read it again, rather than showing an empty list a user
 * would take as fact. `what` names the list ("your artists", "the schedule").
 */
export function ReadFailed({ what, onRetry }: { what: string; onRetry: () => void }) {
  return (
    <div className="flex flex-col items-start gap-3 py-3">
      <Alert tone="error">Could not load {what}. Check your connection and try again.</Alert>
      <Button size="sm" variant="outline" onClick={onRetry}>
        Try again
      </Button>
    </div>
  );
}

/** What a section whose list is not ready shows in its place: the loading line, or the failed read. */
export function ListReadNotice({ read, loadingText, what }: { read: { state: 'loading' | 'failed' | 'ready'; retry: () => void }; loadingText: string; what: string }) {
  if (read.state === 'loading') return <InlineLoading text={loadingText} />;
  if (read.state === 'failed') return <ReadFailed what={what} onRetry={read.retry} />;
  return null;
}
