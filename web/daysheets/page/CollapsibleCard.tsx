// One card of the day sheet: a header button with its title that folds or opens it, over the section it hosts.
import { ChevronDown } from 'lucide-react';
import type { ReactNode } from 'react';
import { cn } from '../../foundation/ui/cn';

export interface CollapsibleCardProps {
  title: string;
  testId: string;
  collapsed: boolean;
  onToggle(): void;
  children: ReactNode;
}

export function CollapsibleCard({ title, testId, collapsed, onToggle, children }: CollapsibleCardProps) {
  return (
    <section data-testid={testId} aria-label={title} data-collapsed={collapsed} className="min-w-0 rounded-2xl border border-border bg-surface p-4">
      <h2 className="font-semibold text-foreground">
        <button type="button" aria-expanded={!collapsed} className="flex w-full items-center justify-between gap-2 text-left" onClick={onToggle}>
          {title}
          <ChevronDown className={cn('h-4 w-4 text-muted-foreground transition-transform', collapsed && '-rotate-90')} aria-hidden="true" />
        </button>
      </h2>
      {collapsed ? null : <div className="mt-3">{children}</div>}
    </section>
  );
}
