// The pure parts of a schedule reminder: when it fires, its notification id, its texts and its saved entry.
import { addDays, isValid, parse } from 'date-fns';

export const REMINDER_KEY_PREFIX = 'reminder:';

export const REMINDER_CHOICES = [
  { minutes: 5, label: '5 min before' },
  { minutes: 15, label: '15 min before' },
  { minutes: 30, label: '30 min before' },
  { minutes: 60, label: '1 hour before' },
  { minutes: 120, label: '2 hours before' },
] as const;

export interface ReminderEntry {
  minutesBefore: number;
  fireAtIso: string;
  notificationId: number;
  title: string;
  body: string;
}

export interface ReminderRequest {
  itemId: string;
  itemTitle?: string | null;
  /** "yyyy-MM-dd" */
  showDate: string;
  /** "HH:mm" */
  startTime: string;
  dateOffset?: string | null;
  minutesBefore: number;
  tourName?: string | null;
  venueName?: string | null;
}

/** A 32-bit string hash of the item id (h = h * 31 + code unit, signed 32 bits), made non-negative and below 2e9. */
export function notificationIdOf(itemId: string): number {
  let hash = 0;
  for (let i = 0; i < itemId.length; i += 1) hash = (Math.imul(hash, 31) + itemId.charCodeAt(i)) | 0;
  return Math.abs(hash) % 2_000_000_000;
}

/** The local moment the reminder fires; null when the date or time is not readable. */
export function reminderFireTime(request: Pick<ReminderRequest, 'showDate' | 'startTime' | 'dateOffset' | 'minutesBefore'>): Date | null {
  const match = /^(\d{1,2}):(\d{2})/.exec(request.startTime.trim());
  if (!match) return null;
  const day = parse(request.showDate, 'yyyy-MM-dd', new Date(0));
  if (!isValid(day)) return null;
  const hours = Number(match[1]);
  const minutes = Number(match[2]);
  if (hours > 23 || minutes > 59) return null;
  const shift = request.dateOffset === 'day_before' ? -1 : request.dateOffset === 'day_after' ? 1 : 0;
  const start = addDays(new Date(day.getFullYear(), day.getMonth(), day.getDate(), hours, minutes), shift);
  return new Date(start.getTime() - request.minutesBefore * 60_000);
}

export function reminderTitle(itemTitle: string | null | undefined): string {
  return itemTitle?.trim() || 'Schedule reminder';
}

export function reminderBody(minutesBefore: number, venueName?: string | null, tourName?: string | null): string {
  const lead = minutesBefore >= 60 ? `${Math.round(minutesBefore / 60)} hr` : `${minutesBefore} min`;
  const where = [venueName, tourName].map((part) => part?.trim() ?? '').filter(Boolean).join(' · ');
  return `${lead} until start · ${where || 'Tourvane'}`;
}

/** A saved entry, or null when the text is not one. */
export function parseReminderEntry(text: string | null): ReminderEntry | null {
  if (!text) return null;
  try {
    const value = JSON.parse(text) as Partial<ReminderEntry> | null;
    if (!value || typeof value !== 'object') return null;
    return {
      minutesBefore: Number(value.minutesBefore),
      fireAtIso: typeof value.fireAtIso === 'string' ? value.fireAtIso : '',
      notificationId: Number(value.notificationId),
      title: typeof value.title === 'string' ? value.title : '',
      body: typeof value.body === 'string' ? value.body : '',
    };
  } catch {
    return null;
  }
}
