// The Today view: the compact, printable sheet of the tour's show today, with its PDF export.
import { useQuery } from '@tanstack/react-query';
import { ArrowLeft, Download } from 'lucide-react';
import { Link, useSearchParams } from 'react-router';
import { pagePath } from '../../app/navigation/pagePath';
import { Button } from '../../foundation/ui/button';
import { SpinnerScreen } from '../../foundation/ui/spinner';
import { RichTextDisplay } from '../../documents/richtext';
import { getSignedStorageUrl } from '../../documents/storedFiles';
import { openFile } from '../../documents/storedFiles/openFile';
import { savePdf, useExportRun } from '../../documents/exports';
import { useDayTimeZone } from '../../logistics/timezones';
import { todayKey } from '../../tours/calendar/calendarDays';
import { TimezoneClock } from '../../app/clock/TimezoneClock';
import { dayListQuery, useDaySheetServices, type DaySheetServices, type DaySheetUser } from '../daySheetServices';
import { buildTodayPdf } from './todayPdf';
import { guestCounts, guestsVisibleTo, longDate, todayPdfFileName, todaysDay, todaysSchedule, visibleToUser } from './todayRules';
import { toast } from '../../foundation/ui/toaster';
import { pdfFontsFor } from '../../documents/pdf/fontedPdf';

type Row = Record<string, unknown>;

const PRINT_STYLES = `@media print {
  nav, aside, button, [data-no-print] { display: none !important; }
  body, .today-view { background: #fff !important; color: #1a1a1a !important; }
  .today-view * { color: #1a1a1a !important; background: transparent !important; }
  .today-view .today-card { border: 1px solid #e5e5e5 !important; break-inside: avoid; box-shadow: none !important; }
  .today-view h1 { font-size: 24pt !important; }
  .today-view h2 { font-size: 14pt !important; }
  .today-view .today-accent { color: #ea580c !important; }
}`;

export default function TourvaneToday() {
  const services = useDaySheetServices();
  const user = useQuery({ queryKey: ['currentUser'], queryFn: () => services!.me(), enabled: !!services, retry: 1 });
  if (!services || !user.data) return <SpinnerScreen text="Loading..." />;
  return <TodayPage services={services} user={user.data} />;
}

const homeZoneOf = (user: DaySheetUser) => {
  const zone = (user as { home_timezone?: unknown }).home_timezone;
  return typeof zone === 'string' && zone ? zone : undefined;
};

function backTarget(params: URLSearchParams, tourId: string): string {
  const tourDateId = params.get('tourDateId');
  if (params.get('returnTo') === 'MerchShow' && tourDateId) return `${pagePath('MerchShow')}?tourDateId=${encodeURIComponent(tourDateId)}`;
  return `${pagePath('TourvaneTour')}?id=${encodeURIComponent(tourId)}`;
}

function Card({ title, children }: { title?: string; children: React.ReactNode }) {
  return (
    <section className="today-card rounded-xl border border-border bg-surface p-4 text-foreground">
      {title ? <h2 className="today-accent mb-2 text-sm font-semibold uppercase tracking-wide text-orange-400 light:text-orange-600">{title}</h2> : null}
      {children}
    </section>
  );
}

function TodayPage({ services, user }: { services: DaySheetServices; user: DaySheetUser }) {
  const [params] = useSearchParams();
  const tourId = params.get('id') ?? '';
  const today = todayKey();
  const todayText = longDate(new Date());
  const back = backTarget(params, tourId);
  const exportRun = useExportRun();

  const tour = useQuery({ queryKey: ['tour', tourId], queryFn: () => services.records.Tour.get(tourId), enabled: !!tourId, refetchOnMount: 'always' });
  const venues = useQuery({ queryKey: ['venues', tourId], queryFn: () => services.records.TourvaneTourDate.filter({ tour_id: tourId }), enabled: !!tourId, refetchOnMount: 'always' });
  const day = todaysDay(venues.data ?? [], today);
  const dayId = day ? String(day.id) : '';
  const read = (name: keyof DaySheetServices['records'], key: string) => ({ ...dayListQuery(services, name, key, tourId, dayId), refetchOnMount: 'always' as const });
  const schedule = useQuery(read('TourvaneScheduleItem', 'tourvaneSchedule'));
  const details = useQuery(read('TourvaneVenueDetail', 'tourvaneVenueDetails'));
  const stays = useQuery(read('TourvaneAccommodation', 'tourvaneAccommodation'));
  const contacts = useQuery(read('TourvaneContact', 'tourvaneContacts'));
  const travel = useQuery(read('TourvaneTravelInfo', 'tourvaneTravelInfo'));
  const guests = useQuery(read('GuestListEntry', 'guestList'));
  const zone = useDayTimeZone({ venue: day ? { city: day.city as string | null, country: day.country as string | null, date: day.date as string | null } : null, accommodation: null, travelArrivalTimezone: null });

  // Without a tour id nothing is read (the reads stay pending): there is no show to wait for.
  if (tourId && (tour.isPending || venues.isPending)) return <SpinnerScreen text="Loading..." />;
  if (!tour.data || !day) {
    return (
      <div className="today-view flex flex-col items-center gap-3 px-4 py-20 text-center">
        <h1 className="text-2xl font-bold text-foreground">No Show Today</h1>
        <p className="text-muted-foreground">There's no show scheduled for today ({todayText})</p>
        <Button asChild variant="secondary">
          <Link to={back}>View Full Tour Schedule</Link>
        </Button>
      </div>
    );
  }

  const venueDetails = visibleToUser((details.data ?? []) as Row[], user.id);
  const items = todaysSchedule(visibleToUser((schedule.data ?? []) as Row[], user.id));
  const hotelList = visibleToUser((stays.data ?? []) as Row[], user.id);
  const legs = visibleToUser((travel.data ?? []) as Row[], user.id);
  const people = visibleToUser((contacts.data ?? []) as Row[], user.id);
  const counts = guestCounts(guestsVisibleTo((guests.data ?? []) as Row[], user.email));

  const openDocument = async (leg: Row) => {
    try {
      await openFile(await getSignedStorageUrl(String(leg.file_url)), String(leg.file_name ?? '') || null);
    } catch (error) {
      toast.error('Could not open file: ' + (error instanceof Error ? error.message : String(error)));
    }
  };

  const exportPdf = async () => {
    try {
      await exportRun.run('Generating PDF...', async () => {
        const sheet = { dateText: todayText, day, venue: venueDetails[0] ?? null, schedule: items, stays: hotelList, contacts: people, approvedGuests: counts.approved };
        const doc = buildTodayPdf(sheet, await pdfFontsFor(sheet));
        await savePdf(doc, todayPdfFileName(day.name, today));
      });
    } catch (error) {
      console.error('[TodayView] PDF export failed:', error);
      toast.error('Failed to export PDF. Please try again.');
    }
  };

  return (
    <div className="today-view mx-auto max-w-3xl space-y-4 px-4 py-8">
      <style>{PRINT_STYLES}</style>
      <div className="flex flex-wrap items-center justify-between gap-3">
        <Button variant="ghost" size="sm" asChild>
          <Link to={back}>
            <ArrowLeft className="h-4 w-4" /> Back
          </Link>
        </Button>
        <Button size="sm" disabled={exportRun.progress !== null} onClick={() => void exportPdf()}>
          <Download className="h-4 w-4" /> {exportRun.progress !== null ? 'Exporting...' : 'Export PDF'}
        </Button>
      </div>
      <div className="flex flex-wrap items-end justify-between gap-3">
        <div>
          <h1 className="today-accent text-3xl font-black tracking-tight text-orange-400 light:text-orange-600">TODAY</h1>
          <p className="text-sm text-muted-foreground">{todayText}</p>
        </div>
        <TimezoneClock localIana={zone.iana ?? undefined} localAbbr={zone.abbr ?? undefined} homeIana={homeZoneOf(user)} />
      </div>

      <Card>
        <p className="text-xl font-bold">{String(day.name ?? '') || 'TBC'}</p>
        <p className="text-sm text-muted-foreground">{String(day.city ?? '')}</p>
        {venueDetails.map((detail) => (
          <div key={String(detail.id)} className="mt-2 space-y-1 text-sm">
            {detail.address ? <p>📍 {String(detail.address)}</p> : null}
            {detail.phone ? (
              <p>
                📞 <a className="underline" href={'tel:' + String(detail.phone)}>{String(detail.phone)}</a>
              </p>
            ) : null}
          </div>
        ))}
      </Card>

      <Card title="Schedule">
        {items.length === 0 ? (
          <p className="text-sm text-muted-foreground">No schedule items</p>
        ) : (
          <ul className="divide-y divide-border">
            {items.map((item) => (
              <li key={String(item.id)} className="flex gap-4 py-2 text-sm">
                <span className="today-accent w-28 shrink-0 font-semibold tabular-nums text-orange-400 light:text-orange-600">
                  {String(item.start_time ?? '')}
                  {item.end_time ? ' - ' + String(item.end_time) : ''}
                </span>
                <div className="min-w-0">
                  <p className="font-medium">{String(item.title ?? item.activity ?? '')}</p>
                  {item.description ? <RichTextDisplay content={String(item.description)} className="text-muted-foreground" /> : null}
                </div>
              </li>
            ))}
          </ul>
        )}
      </Card>

      {hotelList.length > 0 ? (
        <Card title="Accommodation">
          {hotelList.map((stay) => (
            <div key={String(stay.id)} className="space-y-1 text-sm">
              <p className="font-medium">{String(stay.property_name ?? '')}</p>
              {stay.address ? <p>📍 {String(stay.address)}</p> : null}
              {stay.phone ? <p>📞 {String(stay.phone)}</p> : null}
            </div>
          ))}
        </Card>
      ) : null}

      {legs.length > 0 ? (
        <Card title="Travel Info">
          {legs.map((leg) => (
            <div key={String(leg.id)} className="space-y-1 text-sm">
              {leg.details ? <RichTextDisplay content={String(leg.details)} /> : null}
              {leg.file_url ? (
                <button type="button" className="underline" data-no-print onClick={() => void openDocument(leg)}>
                  📎 {String(leg.file_name ?? 'Document')}
                </button>
              ) : null}
            </div>
          ))}
        </Card>
      ) : null}

      {people.length > 0 ? (
        <Card title="Key Contacts">
          {people.map((contact) => (
            <div key={String(contact.id)} className="text-sm">
              <span className="font-medium">{String(contact.name ?? '')}</span>
              {contact.role ? <span className="text-muted-foreground"> · {String(contact.role)}</span> : null}
              {contact.phone ? <p>📞 {String(contact.phone)}</p> : null}
            </div>
          ))}
        </Card>
      ) : null}

      <Card title="Guest List">
        <p className="text-sm">✅ {counts.approved} approved</p>
        {counts.pending > 0 ? <p className="text-sm">⏳ {counts.pending} pending approval</p> : null}
      </Card>
    </div>
  );
}
