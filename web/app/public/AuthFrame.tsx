import type { ReactNode } from 'react';
import { Logo } from '../../foundation/ui/logo';

/**
 * The public sign-in pages' frame: on wide windows a brand panel beside a 460 px form column,
 * on narrow ones the mark and the name above the form.
 */
export function AuthFrame({ children }: { children: ReactNode }) {
  return (
    <div className="flex min-h-screen bg-background text-foreground">
      <aside className="relative hidden flex-1 flex-col items-center justify-center overflow-hidden border-r border-border bg-surface lg:flex">
        <div
          aria-hidden
          className="absolute inset-0 opacity-60"
          style={{
            background:
              'radial-gradient(circle at 30% 20%, color-mix(in srgb, var(--tv-primary) 35%, transparent), transparent 55%), radial-gradient(circle at 75% 80%, color-mix(in srgb, var(--tv-primary) 20%, transparent), transparent 50%)',
          }}
        />
        <div className="relative flex flex-col items-center gap-6 px-12 text-center">
          <Logo className="h-24 w-24 drop-shadow-xl" />
          <h1 className="text-5xl font-bold tracking-[0.3em]">TOURVANE</h1>
          <p className="max-w-sm text-base text-muted-foreground">
            Tours, day sheets, budgets and advancing for artists, tour managers and production teams.
          </p>
        </div>
      </aside>
      <main className="flex w-full flex-col justify-center px-6 py-10 lg:w-[460px] lg:flex-none lg:px-10">
        <div className="mb-8 flex flex-col items-center gap-3 lg:hidden">
          <Logo className="h-16 w-16" />
          <h1 className="text-3xl font-bold tracking-[0.25em]">TOURVANE</h1>
        </div>
        {children}
      </main>
    </div>
  );
}
