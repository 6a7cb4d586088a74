// The bell of a schedule item: a personal reminder some minutes before it starts.
import { Bell, BellRing, Check } from 'lucide-react';
import { useCallback, useEffect, useState } from 'react';
import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuLabel, DropdownMenuSeparator, DropdownMenuTrigger } from '../../foundation/ui/dropdown-menu';
import { REMINDER_CHOICES } from '../../app/reminders/reminderRules';
import { cancelReminder, readReminder, scheduleReminder } from '../../app/reminders/reminders';
import { toast } from '../../foundation/ui/toaster';

export interface ReminderItem {
  id: string;
  title?: string | null;
  start_time?: string | null;
  date_offset?: string | null;
}

export function ReminderMenu({ item, showDate, tourName, venueName }: { item: ReminderItem; showDate: string; tourName: string; venueName: string }) {
  const [saved, setSaved] = useState<number | null>(null);
  const refresh = useCallback(() => void readReminder(item.id).then((entry) => setSaved(entry?.minutesBefore ?? null)), [item.id]);
  useEffect(refresh, [refresh]);
  const choose = async (minutes: number) => {
    const outcome = await scheduleReminder({
      itemId: item.id,
      itemTitle: item.title,
      showDate,
      startTime: (item.start_time ?? '').split(' - ')[0].trim(),
      dateOffset: item.date_offset || 'day_of',
      minutesBefore: minutes,
      tourName,
      venueName,
    });
    if (outcome.ok) setSaved(minutes);
    else if (outcome.reason === 'no_permission') toast.warning('Please allow notifications in system settings to set reminders.');
    else if (outcome.reason === 'in_past') toast.warning('That reminder time has already passed.');
    else toast.error("Couldn't schedule the reminder.");
  };
  return (
    <DropdownMenu onOpenChange={refresh}>
      <DropdownMenuTrigger asChild>
        <button type="button" className="rounded-md p-1.5 text-muted-foreground hover:bg-surface-raised hover:text-foreground" title={saved ? `Reminder set: ${saved} min before` : 'Set reminder'} aria-label={saved ? `Reminder set: ${saved} min before` : 'Set reminder'}>
          {saved ? <BellRing className="h-4 w-4 fill-current text-primary" /> : <Bell className="h-4 w-4" />}
        </button>
      </DropdownMenuTrigger>
      <DropdownMenuContent align="end">
        <DropdownMenuLabel>Remind me</DropdownMenuLabel>
        {REMINDER_CHOICES.map((choice) => (
          <DropdownMenuItem key={choice.minutes} onSelect={() => void choose(choice.minutes)}>
            <span className="w-4">{saved === choice.minutes ? <Check className="h-3.5 w-3.5" /> : null}</span>
            {choice.label}
          </DropdownMenuItem>
        ))}
        {saved ? (
          <>
            <DropdownMenuSeparator />
            <DropdownMenuItem
              onSelect={() => {
                void cancelReminder(item.id).then(refresh);
              }}
            >
              Cancel reminder
            </DropdownMenuItem>
          </>
        ) : null}
      </DropdownMenuContent>
    </DropdownMenu>
  );
}
