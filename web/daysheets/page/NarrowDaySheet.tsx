// The day sheet on narrow screens: a compact header with the day navigator (the date pill opens the list of
// days), a card for the day, then one tab per group of sections; the schedule tab chooses its layout.
import { format } from 'date-fns';
import { ChevronLeft, ChevronRight } from 'lucide-react';
import { Fragment, useState, type ReactNode } from 'react';
import { Button } from '../../foundation/ui/button';
import { Tabs, TabsContent, TabsList, TabsTrigger } from '../../foundation/ui/tabs';
import { NavigateButton } from '../../logistics/maps/NavigateButton';
import { localDay } from '../../tours/calendar/calendarDays';
import { DayTypeBadge } from '../DayTypeBadge';
import type { MergedDayTypes } from '../dayTypeOverrides';
import { ChangeDateButton } from './ChangeDateButton';
import { NARROW_TABS, sectionsOnTab, shortPlace, type ScheduleView } from './daySheetLayout';
import type { DaySheetSection, NarrowTab } from './daySheetSections';
import { TourDatesDialog } from './TourDatesDialog';
import type { Day } from './tourDays';

export interface NarrowDaySheetProps {
  tourName: string;
  day: Day;
  days: readonly Day[];
  config: MergedDayTypes;
  editor: boolean;
  /** The address of the day's first venue-detail record, when it has one. */
  venueAddress: string;
  onChoose(id: string): void;
  onRedate(): void;
  /** Links and controls of the compact header (Today View, map, fleet, broadcast). */
  controls: ReactNode;
  /** The day's export controls; the "Export" card of "Notes & Files" shows only when there are some. */
  exportControls: readonly ReactNode[];
  scheduleView: ScheduleView;
  onScheduleView(view: ScheduleView): void;
  sections: readonly DaySheetSection[];
  /** Draws one section in its card. */
  renderSection(section: DaySheetSection): ReactNode;
}

export function NarrowDaySheet(props: NarrowDaySheetProps) {
  const { tourName, day, days, config, editor, venueAddress, onChoose, onRedate, controls, exportControls, scheduleView, onScheduleView, sections, renderSection } = props;
  const [tab, setTab] = useState<NarrowTab>('schedule');
  const [listing, setListing] = useState(false);
  const index = days.findIndex((entry) => entry.id === day.id);
  const date = localDay(day.date);

  const tabContent = (key: NarrowTab) => {
    const onTab = sectionsOnTab(sections, key);
    const exportCard =
      key === 'notes_files' && exportControls.length > 0 ? (
        <section key="export" data-testid="export-card" className="rounded-2xl border border-border bg-surface p-4">
          <h2 className="mb-3 font-semibold text-foreground">Export</h2>
          <div className="flex flex-col gap-2">{exportControls}</div>
        </section>
      ) : null;
    // Notes first, then the export card, then the rest (attachments).
    const notes = onTab.filter((section) => section.key === 'notes');
    const rest = onTab.filter((section) => section.key !== 'notes');
    return (
      <>
        {key === 'schedule' ? (
          <div className="flex items-center justify-end gap-2 text-sm text-muted-foreground">
            View:
            {(['comfort', 'compact'] as const).map((view) => (
              <Button key={view} size="sm" variant={scheduleView === view ? 'secondary' : 'ghost'} aria-pressed={scheduleView === view} onClick={() => onScheduleView(view)}>
                {view === 'comfort' ? 'Comfort' : 'Compact'}
              </Button>
            ))}
          </div>
        ) : null}
        {notes.map((section) => (
          <Fragment key={section.key}>{renderSection(section)}</Fragment>
        ))}
        {exportCard}
        {rest.map((section) => (
          <Fragment key={section.key}>{renderSection(section)}</Fragment>
        ))}
        {onTab.length === 0 && !exportCard ? <p className="py-8 text-center text-sm text-muted-foreground">Nothing here for this day yet.</p> : null}
      </>
    );
  };

  return (
    <div className="space-y-4">
      <header data-testid="compact-header" className="space-y-2">
        <h1 className="text-lg font-bold text-foreground [overflow-wrap:anywhere]">{tourName}</h1>
        <div className="flex items-center gap-2">
          <Button variant="secondary" size="sm" aria-label="Previous day" className="rounded-full" disabled={index <= 0} onClick={() => onChoose(days[index - 1].id)}>
            <ChevronLeft className="h-4 w-4" />
          </Button>
          <button type="button" data-testid="date-pill" aria-label="Tour Dates" className="min-w-0 flex-1 truncate rounded-full bg-surface-raised px-3 py-1.5 text-sm font-semibold text-foreground" onClick={() => setListing(true)}>
            {date ? format(date, 'EEE d MMM yyyy') : 'TBC'}
          </button>
          {editor ? (
            <ChangeDateButton className="p-1.5 text-muted-foreground hover:bg-surface-raised" onClick={onRedate} />
          ) : null}
          <Button variant="secondary" size="sm" aria-label="Next day" className="rounded-full" disabled={index >= days.length - 1} onClick={() => onChoose(days[index + 1].id)}>
            <ChevronRight className="h-4 w-4" />
          </Button>
        </div>
        <div className="flex flex-wrap gap-2">{controls}</div>
      </header>
      <section data-testid="day-card" className="rounded-2xl border border-border bg-surface p-4">
        <div className="flex items-start justify-between gap-2">
          <div className="min-w-0">
            <h2 className="text-lg font-bold text-foreground [overflow-wrap:anywhere]">{day.name || 'TBC'}</h2>
            {shortPlace(venueAddress) ? <p className="text-sm text-muted-foreground">{shortPlace(venueAddress)}</p> : null}
          </div>
          <DayTypeBadge dayType={day.day_type} size="sm" />
        </div>
        {venueAddress ? (
          <div className="mt-2 flex items-center justify-between gap-2 text-sm text-foreground">
            <span className="min-w-0">{venueAddress}</span>
            <NavigateButton address={venueAddress} destinationLabel={day.name} compact />
          </div>
        ) : null}
      </section>
      <Tabs value={tab} onValueChange={(value) => setTab(value as NarrowTab)}>
        <TabsList className="flex w-full flex-wrap justify-start">
          {NARROW_TABS.map((entry) => (
            <TabsTrigger key={entry.key} value={entry.key} className="flex-1 whitespace-nowrap">
              {entry.label}
            </TabsTrigger>
          ))}
        </TabsList>
        {NARROW_TABS.map((entry) => (
          <TabsContent key={entry.key} value={entry.key} className="mt-3 space-y-3">
            {tabContent(entry.key)}
          </TabsContent>
        ))}
      </Tabs>
      <TourDatesDialog open={listing} onOpenChange={setListing} days={days} chosenId={day.id} config={config} onChoose={onChoose} />
    </div>
  );
}
