import { Loader2 } from 'lucide-react';
import { cn } from './cn';

export function Spinner({ className, label }: { className?: string; label?: string }) {
  return <Loader2 className={cn('h-5 w-5 animate-spin', className)} aria-label={label ?? 'Loading'} role="status" />;
}

/** Full-window spinner with a line of text under it (start-up and page loading). */
export function SpinnerScreen({ text }: { text: string }) {
  return (
    <div className="flex min-h-screen flex-col items-center justify-center gap-4 bg-background text-foreground">
      <Spinner className="h-8 w-8 text-primary" label={text} />
      <p className="text-sm text-muted-foreground">{text}</p>
    </div>
  );
}

/** A spinner with its text inside a card or section whose records are still arriving. */
export function InlineLoading({ text = 'Loading...' }: { text?: string }) {
  return (
    <div className="flex items-center justify-center gap-2 py-6 text-sm text-muted-foreground">
      <Spinner className="h-4 w-4" label={text} />
      <span>{text}</span>
    </div>
  );
}
