/** Window event any page sends to open the to-do panel (the frame listens). */
export const OPEN_TASKS_EVENT = 'tourvane:openTasks';

export function openTasksPanel(): void {
  window.dispatchEvent(new Event(OPEN_TASKS_EVENT));
}
