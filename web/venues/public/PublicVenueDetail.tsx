// One directory venue's public page: its facts in groups, each shown only when it has a value. Links open
// only for web addresses; phones are telephone links.
import { useQuery } from '@tanstack/react-query';
import { ArrowLeft, ExternalLink, FileText, Pencil } from 'lucide-react';
import type { ReactNode } from 'react';
import { Link, useParams } from 'react-router';
import { Card } from '../../foundation/ui/card';
import { Spinner } from '../../foundation/ui/spinner';
import { publicVenueKey } from '../canonicalQueries';
import { readVenue } from '../directoryApi';
import type { CanonicalVenue } from '../venueRecord';
import { telHref, webHref, withoutScheme } from '../venueValues';
import { PublicPage, placeLine } from './PublicFrame';

type Fact = [label: string, value: ReactNode];

const present = (value: unknown) => value !== null && value !== undefined && String(value).trim() !== '';

function WebLink({ value, text }: { value: string; text?: string }) {
  const href = webHref(value);
  if (!href) return <span>{text ?? value}</span>;
  return (
    <a href={href} target="_blank" rel="noopener noreferrer" className="break-all text-primary hover:underline">
      {text ?? withoutScheme(value)}
    </a>
  );
}

function Phone({ value }: { value: string }) {
  const href = telHref(value);
  return href ? (
    <a href={href} className="text-primary hover:underline">
      {value}
    </a>
  ) : (
    <span>{value}</span>
  );
}

function text(venue: CanonicalVenue, key: keyof CanonicalVenue): string | null {
  const value = venue[key];
  return present(value) ? String(value) : null;
}

function capacityFact(venue: CanonicalVenue): string | null {
  if (venue.capacity !== null && venue.capacity !== undefined) {
    return venue.capacity.toLocaleString() + (venue.cap_band ? ` (${venue.cap_band})` : '');
  }
  return venue.cap_band || null;
}

const shownFacts = (facts: Fact[]) => facts.filter(([, value]) => value !== null && value !== undefined && value !== false);

function FactGroup({ title, facts }: { title?: string; facts: Fact[] }) {
  const shown = shownFacts(facts);
  if (shown.length === 0) return null;
  return (
    <Card className="flex flex-col gap-3 p-5">
      {title && <h2 className="text-lg font-semibold">{title}</h2>}
      <dl className="grid gap-x-6 gap-y-3 sm:grid-cols-[12rem_1fr]">
        {shown.map(([label, value]) => (
          <div key={label} className="contents">
            <dt className="text-sm font-medium text-muted-foreground">{label}</dt>
            <dd className="whitespace-pre-wrap break-words text-sm">{value}</dd>
          </div>
        ))}
      </dl>
    </Card>
  );
}

const textFacts = (venue: CanonicalVenue, entries: [string, keyof CanonicalVenue][]): Fact[] =>
  entries.map(([label, key]) => [label, text(venue, key)]);

function VenueFacts({ venue }: { venue: CanonicalVenue }) {
  const phone = text(venue, 'phone');
  const website = text(venue, 'website');
  const techSpec = webHref(venue.tech_specs_url);
  const documents = (venue.spec_pdf_urls ?? []).filter((doc) => webHref(doc?.url));
  const production = text(venue, 'production_office_phone');
  const boxOffice = text(venue, 'box_office_phone');
  const accessibility = text(venue, 'accessibility_url');
  const main: Fact[] = [
    ['Address', text(venue, 'address')],
    ['Postcode', text(venue, 'postcode')],
    ['Venue type', text(venue, 'venue_type')],
    ['Capacity', capacityFact(venue)],
    ['Capacity notes', text(venue, 'capacity_notes')],
    ['Phone', phone && <Phone value={phone} />],
    ['Website', website && <WebLink value={website} />],
    ['Age restriction', text(venue, 'age_restriction')],
    ['Stage dimensions', text(venue, 'stage_dimensions')],
  ];
  const logistics = textFacts(venue, [
    ['Loading / tourvane', 'loading_dock_info'], ['Parking', 'parking_info'], ['Wi-Fi', 'wifi_info'],
    ['Freight elevator', 'freight_elevator'], ['Curfew', 'curfew'], ['Quiet hours', 'quiet_hours'],
  ]);
  const technical: Fact[] = [
    ...textFacts(venue, [
      ['Power', 'power_info'], ['PA system', 'pa_system'], ['Console', 'console'], ['Monitor system', 'monitor_system'],
      ['Backline available', 'backline_available'], ['Patch info', 'patch_info'],
    ]),
    ['Tech spec', techSpec && (
      <a href={techSpec} target="_blank" rel="noopener noreferrer" className="inline-flex items-center gap-1 text-primary hover:underline">
        <FileText className="h-4 w-4" aria-hidden /> Open venue tech spec (PDF) <ExternalLink className="h-3 w-3" aria-hidden />
      </a>
    )],
    ['Shared spec docs', documents.length > 0 && (
      <ul className="flex flex-col gap-1">
        {documents.map((doc, index) => (
          <li key={`${doc.url}-${index}`}>
            <WebLink value={doc.url ?? ''} text={doc.filename || 'Venue spec'} />
          </li>
        ))}
      </ul>
    )],
  ];
  const operations: Fact[] = [
    ['Production office', production && <Phone value={production} />],
    ['Box office', boxOffice && <Phone value={boxOffice} />],
    ['Accessibility notes', text(venue, 'accessibility_notes')],
    ['Accessibility info', accessibility && <WebLink value={accessibility} />],
  ];
  if ([main, logistics, technical, operations].every((facts) => shownFacts(facts).length === 0)) return <NoFactsYet venue={venue} />;
  return (
    <>
      <FactGroup facts={main} />
      <FactGroup title="Logistics" facts={logistics} />
      <FactGroup title="Technical" facts={technical} />
      <FactGroup title="Ops & accessibility" facts={operations} />
    </>
  );
}

/** A venue listed by name and place only: the page says what it lacks and how to add it, rather than staying blank. */
function NoFactsYet({ venue }: { venue: CanonicalVenue }) {
  return (
    <Card className="flex flex-col gap-2 p-5" data-testid="venue-no-facts">
      <h2 className="text-lg font-semibold">No details yet</h2>
      <p className="text-sm text-muted-foreground">
        The directory has no address, capacity, contacts, logistics or technical details for this venue yet.
      </p>
      <p className="text-sm text-muted-foreground">
        Know them?{' '}
        <Link to={`/venues/${encodeURIComponent(venue.id)}/suggest-edit`} className="text-primary hover:underline">
          Suggest an edit
        </Link>
        .
      </p>
    </Card>
  );
}

function BackLink() {
  return (
    <Link to="/venues" className="inline-flex items-center gap-1 text-sm text-muted-foreground hover:text-foreground">
      <ArrowLeft className="h-4 w-4" aria-hidden /> Back to directory
    </Link>
  );
}

export default function PublicVenueDetail() {
  const { id = '' } = useParams();
  const venue = useQuery({ queryKey: publicVenueKey(id), queryFn: () => readVenue(id), staleTime: 60_000, retry: false });
  if (venue.isPending) {
    return (
      <PublicPage>
        <BackLink />
        <Spinner className="h-8 w-8 self-center text-primary" label="Loading venue…" />
      </PublicPage>
    );
  }
  const record = venue.data;
  if (venue.isError || !record) {
    return (
      <PublicPage>
        <Card className="flex flex-col items-center gap-3 p-8 text-center">
          <p className="text-lg font-semibold">Venue not found.</p>
          <BackLink />
        </Card>
      </PublicPage>
    );
  }
  return (
    <PublicPage>
      <BackLink />
      <div className="flex flex-wrap items-start gap-3">
        <div className="flex min-w-0 flex-1 flex-col gap-1">
          <h1 className="text-3xl font-bold tracking-tight">{record.name}</h1>
          <p className="text-muted-foreground">{placeLine(record)}</p>
        </div>
        <Link
          to={`/venues/${encodeURIComponent(record.id)}/suggest-edit`}
          className="inline-flex items-center gap-1 rounded-lg border border-border bg-surface px-3 py-2 text-sm font-medium hover:bg-surface-raised"
        >
          <Pencil className="h-4 w-4" aria-hidden /> Suggest an edit
        </Link>
      </div>
      <VenueFacts venue={record} />
    </PublicPage>
  );
}
