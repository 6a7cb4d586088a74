// The reminder service of the day sheets, as start-up needs it. Until that service is built no reminder
// can have been saved, so re-arming has nothing to do; the service's own `rearmReminders` replaces this.
export async function rearmReminders(): Promise<void> {}
