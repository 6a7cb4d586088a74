// The outcome of a user's action is shown as a toast of the app's one toaster. Code that only has a
// text to report (modules without React, ports handed to screens) passes it here; its leading mark or
// wording picks the toast's kind:
//
//   showOutcome('✅ Copied to Tourvane day sheet (2 fields updated)')   -> success
//   showOutcome('Failed to copy: You are offline')                       -> error
//   showOutcome('⚠️ Sent to 0 recipients, failed for 2')                 -> warning
import { toast } from '../ui/toaster';

export type OutcomeKind = 'success' | 'error' | 'warning' | 'info';

const FAILURE = /^(?:❌|failed\b|could ?n[o']t\b|cannot\b|can't\b|error\b|.*\bfailed\b)/i;

export function outcomeKind(text: string): OutcomeKind {
  const trimmed = text.trim();
  if (trimmed.startsWith('✅')) return 'success';
  if (trimmed.startsWith('⚠')) return 'warning';
  if (trimmed.startsWith('ℹ')) return 'info';
  if (FAILURE.test(trimmed)) return 'error';
  return 'info';
}

/** Shows an action's reported outcome as a toast of the kind its text names. */
export function showOutcome(text: string): void {
  toast[outcomeKind(text)](text);
}
