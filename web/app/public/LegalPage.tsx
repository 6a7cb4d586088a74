import { ArrowLeft } from 'lucide-react';
import type { ReactNode } from 'react';
import { Link } from 'react-router';
import { pagePath } from '../navigation/pagePath';
import { settings } from '../../foundation/settings';
import { Card } from '../../foundation/ui/card';
import { Logo } from '../../foundation/ui/logo';

export interface LegalSection {
  heading: string;
  body: ReactNode;
}

const LAST_UPDATED = 'December 30, 2024';

/** A static legal text: always on the dark background, whatever the theme. */
export function LegalPage({ title, sections }: { title: string; sections: LegalSection[] }) {
  return (
    <div className="theme-dark min-h-screen bg-background px-4 py-8 text-foreground sm:px-8">
      <div className="mx-auto flex max-w-3xl flex-col gap-6">
        <Link to={pagePath('Landing')} className="inline-flex items-center gap-2 text-sm text-muted-foreground hover:text-foreground">
          <ArrowLeft className="h-4 w-4" aria-hidden />
          Back to Home
        </Link>
        <header className="flex flex-col items-center gap-3 text-center">
          <Logo className="h-14 w-14" />
          <h1 className="text-3xl font-bold tracking-tight">{title}</h1>
          <p className="text-sm text-muted-foreground">Last updated: {LAST_UPDATED}</p>
        </header>
        <Card className="flex flex-col gap-7 p-6 sm:p-8">
          {sections.map((section) => (
            <section key={section.heading} className="flex flex-col gap-2">
              <h2 className="text-lg font-semibold">{section.heading}</h2>
              <div className="flex flex-col gap-2 text-sm leading-relaxed text-muted-foreground">{section.body}</div>
            </section>
          ))}
        </Card>
      </div>
    </div>
  );
}

/** The operator's contact lines, from the deployment settings. */
export function ContactLines() {
  return (
    <>
      {settings.supportInboxEmail && (
        <p>
          Email:{' '}
          <a className="text-primary hover:underline" href={'mailto:' + settings.supportInboxEmail}>
            {settings.supportInboxEmail}
          </a>
        </p>
      )}
      {settings.productSiteUrl && (
        <p>
          Website:{' '}
          <a className="text-primary hover:underline" href={settings.productSiteUrl} target="_blank" rel="noreferrer">
            {settings.productSiteUrl}
          </a>
        </p>
      )}
    </>
  );
}
