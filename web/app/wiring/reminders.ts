// The reminder service of the day sheets, as start-up needs it.
export { rearmReminders } from '../reminders/reminders';
