// Pieces the people pages share: the page column with its header, the access-denied card, and a
// native select styled like the inputs.
import { ArrowLeft } from 'lucide-react';
import type { ReactNode, SelectHTMLAttributes } from 'react';
import { navigateToPage } from '../app/navigation/navigateToPage';
import { Button } from '../foundation/ui/button';
import { Card } from '../foundation/ui/card';
import { cn } from '../foundation/ui/cn';

export function PageColumn({ title, subtitle, back, actions, children, wide }: {
  title: string; subtitle?: ReactNode; back?: string; actions?: ReactNode; children: ReactNode; wide?: boolean;
}) {
  return (
    <div className={cn('mx-auto flex flex-col gap-6 px-4 py-8', wide ? 'max-w-6xl' : 'max-w-3xl')}>
      <header className="flex flex-wrap items-center gap-3">
        {back && (
          <Button variant="ghost" size="icon" aria-label="Back" onClick={() => navigateToPage(back)}>
            <ArrowLeft className="h-5 w-5" aria-hidden />
          </Button>
        )}
        <div className="flex min-w-0 flex-1 flex-col">
          <h1 className="text-2xl font-bold tracking-tight">{title}</h1>
          {subtitle && <p className="text-sm text-muted-foreground">{subtitle}</p>}
        </div>
        {actions}
      </header>
      {children}
    </div>
  );
}

export function AccessDenied({ message, backPage, backLabel }: { message?: string; backPage: string; backLabel: string }) {
  return (
    <div className="mx-auto max-w-md px-4 py-16">
      <Card className="flex flex-col items-center gap-3 p-8 text-center">
        <h1 className="text-xl font-semibold">Access Denied</h1>
        {message && <p className="text-sm text-muted-foreground">{message}</p>}
        <Button onClick={() => navigateToPage(backPage)}>{backLabel}</Button>
      </Card>
    </div>
  );
}

export function NativeSelect({ className, ...props }: SelectHTMLAttributes<HTMLSelectElement>) {
  return (
    <select
      className={cn('h-10 rounded-lg border border-border bg-surface px-3 text-sm text-foreground focus:outline-none focus:ring-2 focus:ring-primary', className ?? 'w-full')}
      {...props}
    />
  );
}

export const textareaClass =
  'min-h-[120px] w-full rounded-lg border border-border bg-surface px-3 py-2 text-sm text-foreground placeholder:text-muted-foreground focus:outline-none focus:ring-2 focus:ring-primary';

/** The words of a failure: an Error's message, a text, or the `message` of an error the backend answered. */
export function errorText(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (typeof error === 'string') return error;
  if (error && typeof error === 'object' && typeof (error as { message?: unknown }).message === 'string') {
    return (error as { message: string }).message;
  }
  return '';
}
