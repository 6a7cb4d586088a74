// The header and footer every public directory page shares, and the page column between them.
import type { ReactNode } from 'react';
import { Link } from 'react-router';
import { settings } from '../../foundation/settings';
import { Logo } from '../../foundation/ui/logo';
import { webHref } from '../venueValues';

const productSite = () => webHref(settings.productSiteUrl);

export function PublicHeader() {
  const site = productSite();
  return (
    <header className="border-b border-border bg-surface">
      <div className="mx-auto flex max-w-5xl items-center gap-3 px-4 py-3">
        <Link to="/venues" className="flex items-center gap-2 font-semibold text-foreground">
          <Logo className="h-7 w-7" />
          <span>
            Tourvane <span className="font-normal text-muted-foreground">· Venue Directory</span>
          </span>
        </Link>
        <span className="flex-1" />
        {site && (
          <a href={site} target="_blank" rel="noopener noreferrer" className="text-sm font-medium text-primary hover:underline">
            Tourvane →
          </a>
        )}
      </div>
    </header>
  );
}

export function PublicFooter() {
  const site = productSite();
  return (
    <footer className="border-t border-border">
      <div className="mx-auto flex max-w-5xl flex-wrap items-center gap-4 px-4 py-6 text-sm text-muted-foreground">
        <span className="flex-1">Community-curated venue database for touring professionals.</span>
        <Link to="/venues/submit" className="hover:text-foreground">
          Add a venue
        </Link>
        {site && (
          <a href={site} target="_blank" rel="noopener noreferrer" className="hover:text-foreground">
            Tourvane
          </a>
        )}
      </div>
    </footer>
  );
}

export function PublicPage({ children }: { children: ReactNode }) {
  return (
    <div className="flex min-h-screen flex-col bg-background text-foreground">
      <PublicHeader />
      <main className="mx-auto flex w-full max-w-5xl flex-1 flex-col gap-6 px-4 py-8">{children}</main>
      <PublicFooter />
    </div>
  );
}

/** "city · region · country", empty parts left out. */
export function placeLine(venue: { city?: string | null; region?: string | null; country?: string | null }): string {
  return [venue.city, venue.region, venue.country].filter((part) => part && String(part).trim()).join(' · ');
}
