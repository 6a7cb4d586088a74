// The small toast store: one list for the page load, shared by every user of `useToast`.
// Most pages use sonner's `toast` instead; this store serves the few that need actions and updates.
import type { ReactNode } from 'react';

export const TOAST_LIMIT = 20;
export const TOAST_REMOVE_DELAY_MS = 5000;
export const TOAST_DURATION_MS = 5000;
export const DESTRUCTIVE_TOAST_DURATION_MS = 10000;

export interface ToastProps {
  title?: ReactNode;
  description?: ReactNode;
  action?: ReactNode;
  variant?: 'default' | 'destructive';
  /** Any further display property the caller passes along. */
  [property: string]: unknown;
}

export interface ToastRecord extends ToastProps {
  id: string;
  open: boolean;
}

type Listener = (toasts: ToastRecord[]) => void;

let toasts: ToastRecord[] = [];
let counter = 0;
const listeners = new Set<Listener>();
const removalTimers = new Map<string, ReturnType<typeof setTimeout>>();

function nextId(): string {
  counter = counter >= Number.MAX_SAFE_INTEGER ? 0 : counter + 1;
  return String(counter);
}

function publish(next: ToastRecord[]): void {
  toasts = next;
  for (const listener of listeners) listener(toasts);
}

function scheduleRemoval(id: string): void {
  if (removalTimers.has(id)) return;
  removalTimers.set(
    id,
    setTimeout(() => {
      removalTimers.delete(id);
      publish(toasts.filter((item) => item.id !== id));
    }, TOAST_REMOVE_DELAY_MS),
  );
}

/** Marks one toast (or every toast without an id) closed; each leaves the list 5 s later. */
export function dismiss(id?: string): void {
  const closing = toasts.filter((item) => id === undefined || item.id === id);
  for (const item of closing) scheduleRemoval(item.id);
  publish(toasts.map((item) => (id === undefined || item.id === id ? { ...item, open: false } : item)));
}

export function toast(props: ToastProps): { id: string; dismiss: () => void; update: (props: ToastProps) => void } {
  const id = nextId();
  const record: ToastRecord = { ...props, id, open: true };
  publish([record, ...toasts].slice(0, TOAST_LIMIT));
  const duration = props.variant === 'destructive' ? DESTRUCTIVE_TOAST_DURATION_MS : TOAST_DURATION_MS;
  setTimeout(() => dismiss(id), duration);
  return {
    id,
    dismiss: () => dismiss(id),
    update: (changes: ToastProps) =>
      publish(toasts.map((item) => (item.id === id ? { ...item, ...changes, id, open: item.open } : item))),
  };
}

export function currentToasts(): ToastRecord[] {
  return toasts;
}

export function subscribeToasts(listener: Listener): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}
