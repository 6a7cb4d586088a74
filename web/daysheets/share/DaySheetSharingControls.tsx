// The day-sheet page's header tools that reach beyond one section: the Today view for everyone, applying a
// template for schedule editors, and managing templates, sharing and broadcasting for tour administrators.
import { CalendarCheck, LayoutTemplate, Link2, ListPlus } from 'lucide-react';
import { useState } from 'react';
import { Link } from 'react-router';
import { pagePath } from '../../app/navigation/pagePath';
import { Button } from '../../app/ui/button';
import { BroadcastButton } from '../broadcast/BroadcastButton';
import { ApplyTemplateDialog } from '../templates/ApplyTemplateDialog';
import { DaySheetTemplatesDialog } from '../templates/DaySheetTemplatesDialog';
import { ShareDaySheetDialog, type ShareDay } from './ShareDaySheetDialog';

export interface DaySheetSharingControlsProps {
  tour: Record<string, unknown>;
  day: ShareDay | null;
  days: readonly ShareDay[];
  permission: string | null;
  user: { id: string; role?: unknown };
}

export function DaySheetSharingControls({ tour, day, days, permission, user }: DaySheetSharingControlsProps) {
  const [dialog, setDialog] = useState<'templates' | 'apply' | 'share' | null>(null);
  const tourId = String(tour.id);
  const admin = permission === 'admin' || user.role === 'admin';
  const editor = admin || permission === 'editor';
  const close = (open: boolean) => !open && setDialog(null);
  return (
    <>
      <Button variant="secondary" size="sm" asChild>
        <Link to={`${pagePath('TourvaneToday')}?id=${encodeURIComponent(tourId)}`}>
          <CalendarCheck className="h-4 w-4" /> Today View
        </Link>
      </Button>
      {editor && day ? (
        <Button variant="secondary" size="sm" onClick={() => setDialog('apply')}>
          <ListPlus className="h-4 w-4" /> Apply Template
        </Button>
      ) : null}
      {admin ? (
        <Button variant="secondary" size="sm" onClick={() => setDialog('templates')}>
          <LayoutTemplate className="h-4 w-4" /> Templates
        </Button>
      ) : null}
      {admin && day ? (
        <Button variant="secondary" size="sm" onClick={() => setDialog('share')}>
          <Link2 className="h-4 w-4" /> Share Live Link
        </Button>
      ) : null}
      <BroadcastButton tourId={tourId} tourName={tour.name as string | null} venueName={day?.name ?? null} venueId={day?.id ?? null} venueDate={day?.date ?? null} userPermission={admin ? 'admin' : permission} />
      {admin ? <DaySheetTemplatesDialog open={dialog === 'templates'} onOpenChange={close} tourId={tourId} currentUser={user} /> : null}
      {editor && day ? (
        <ApplyTemplateDialog open={dialog === 'apply'} onOpenChange={close} tourId={tourId} currentVenueId={day.id} currentVenueDate={day.date} currentVenueName={day.name} />
      ) : null}
      {admin && day ? <ShareDaySheetDialog open={dialog === 'share'} onOpenChange={close} tourId={tourId} venueId={day.id} venue={day} tourVenues={days} /> : null}
    </>
  );
}
