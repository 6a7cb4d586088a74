// The schedule's "Templates" menu: "Apply Template" for everyone who edits the schedule, "Manage Templates" for the
// tour's administrators; each opens its dialog.
import { ChevronDown, LayoutTemplate } from 'lucide-react';
import { useState } from 'react';
import { Button } from '../../foundation/ui/button';
import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuTrigger } from '../../foundation/ui/dropdown-menu';
import { ApplyTemplateDialog } from './ApplyTemplateDialog';
import { DaySheetTemplatesDialog } from './DaySheetTemplatesDialog';

export interface ScheduleTemplatesMenuProps {
  tourId: string;
  day: { id: string; date: string; name: string };
  currentUser: { id: string; role?: unknown };
  /** Tour administrators (and profile administrators) also manage the templates. */
  manages: boolean;
}

export function ScheduleTemplatesMenu({ tourId, day, currentUser, manages }: ScheduleTemplatesMenuProps) {
  const [dialog, setDialog] = useState<'apply' | 'manage' | null>(null);
  const close = (open: boolean) => !open && setDialog(null);
  return (
    <>
      <DropdownMenu>
        <DropdownMenuTrigger asChild>
          <Button variant="secondary" size="sm">
            <LayoutTemplate className="h-4 w-4" /> Templates <ChevronDown className="h-3 w-3" />
          </Button>
        </DropdownMenuTrigger>
        <DropdownMenuContent align="end">
          <DropdownMenuItem onSelect={() => setDialog('apply')}>Apply Template</DropdownMenuItem>
          {manages ? <DropdownMenuItem onSelect={() => setDialog('manage')}>Manage Templates</DropdownMenuItem> : null}
        </DropdownMenuContent>
      </DropdownMenu>
      <ApplyTemplateDialog open={dialog === 'apply'} onOpenChange={close} tourId={tourId} currentVenueId={day.id} currentVenueDate={day.date} currentVenueName={day.name} />
      {manages ? <DaySheetTemplatesDialog open={dialog === 'manage'} onOpenChange={close} tourId={tourId} currentUser={currentUser} /> : null}
    </>
  );
}
