// Copying a response's answers into the day sheet. The backend matches the day (or asks which one) and
// asks before replacing values the day sheet already has; the card and the conversation panel differ
// only in how they ask the user and in what they say afterwards.
import { confirmedOutcome } from '../foundation/feedback/confirmedOutcome';

export interface AvailableDay {
  id: string;
  venue_name?: string | null;
  city?: string | null;
  date?: string | null;
}

/** A day-sheet schedule item a copied time may change. */
export interface ScheduleChoice {
  id: string;
  title: string | null;
  start_time: string | null;
  end_time: string | null;
}

/**
 * A value the copy would replace. A schedule time names the item it changes (`item`) and, when several
 * of the day's items could take it, each of them (`choices`, the first being `item`). `guess`: the item was
 * found by its title alone (a general item, not one of the time's type), so the time may go to a new item instead.
 */
export type ExistingValue = { current: unknown; new: unknown; item?: string | null; choices?: ScheduleChoice[]; guess?: boolean };
export type ExistingValues = Record<string, ExistingValue>;

/** Which schedule item takes each copied time where several could, or NEW_SCHEDULE_ITEM: field → item id. */
export type SchedulePicks = Record<string, string>;

/** The pick that adds a copied time as a new schedule item rather than changing the item guessed for it. */
export const NEW_SCHEDULE_ITEM = 'new';

export interface CopyAnswer {
  needs_manual_selection?: boolean;
  available_days?: AvailableDay[];
  needs_confirmation?: boolean;
  existing_values?: ExistingValues;
  tourvane_day_id?: string | null;
  success?: boolean;
  venue_id?: string;
  tour_id?: string;
  updated_fields?: number;
  unchanged_fields?: number;
  debug?: { form_fields_found?: string[]; answers_data?: unknown };
}

export interface CopyBody {
  response_id: string;
  confirm_overwrite: boolean;
  manual_day_id: string | null;
  schedule_items?: SchedulePicks;
}

export type CopyInvoke = (body: CopyBody) => Promise<{ data: CopyAnswer | null; error: { message?: string } | null }>;

/**
 * How one variant asks the user; null / false stops the copy without a message. A replacement is confirmed
 * with true, or with the schedule items picked where several match.
 */
export interface CopyQuestions {
  chooseDay(days: AvailableDay[]): Promise<string | null>;
  confirmReplace(existing: ExistingValues): Promise<boolean | SchedulePicks>;
}

export type CopyResult = { kind: 'copied'; answer: CopyAnswer } | { kind: 'stopped' } | { kind: 'failed'; message: string | null };

/** The exchange with the copy function: asks for a day or a confirmation as often as the backend needs one. */
export async function runCopy(responseId: string, invoke: CopyInvoke, questions: CopyQuestions): Promise<CopyResult> {
  let body: CopyBody = { response_id: responseId, confirm_overwrite: false, manual_day_id: null };
  // At most: one day choice, then one confirmation.
  for (let round = 0; round < 3; round += 1) {
    const { verdict, value } = await confirmedOutcome(() => invoke(body), { fallback: '' });
    if (verdict.kind !== 'success') return { kind: 'failed', message: verdict.kind === 'failure' && verdict.message ? verdict.message : null };
    const answer = value?.data ?? null;
    if (answer?.needs_manual_selection) {
      const day = await questions.chooseDay(answer.available_days ?? []);
      if (!day) return { kind: 'stopped' };
      body = { ...body, confirm_overwrite: false, manual_day_id: day };
    } else if (answer?.needs_confirmation) {
      const confirmed = await questions.confirmReplace(answer.existing_values ?? {});
      if (!confirmed) return { kind: 'stopped' };
      body = { ...body, confirm_overwrite: true, manual_day_id: answer.tourvane_day_id ?? null };
      if (confirmed !== true && Object.keys(confirmed).length > 0) body.schedule_items = confirmed;
    } else if (answer?.success) {
      return { kind: 'copied', answer };
    } else {
      return { kind: 'failed', message: null };
    }
  }
  return { kind: 'failed', message: null };
}

/** What a finished copy says: success only when something was written. */
export function copiedText(answer: CopyAnswer, withDebug: boolean): string {
  const updated = answer.updated_fields ?? 0;
  if (updated > 0) return '✅ Copied to Tourvane day sheet (' + updated + ' fields updated)';
  const unchanged = answer.unchanged_fields ?? 0;
  if (unchanged > 0) return 'ℹ️ Nothing new to copy: the Tourvane day sheet already holds these answers (' + unchanged + ' unchanged).';
  let text = '⚠️ Nothing was copied to the Tourvane day sheet: the response has no answers the day sheet can hold.';
  if (withDebug && answer.debug) {
    const fields = answer.debug.form_fields_found ?? [];
    text += '\n\n⚠️ Debug Info:\nForm fields found: ' + fields.length + '\n\nField names:\n' + fields.map((name) => '  • ' + name).join('\n');
    text += '\n\n' + (fields.length === 0 ? '❌ The form response is empty!' : '💡 These field names need to be mapped in the copy function.');
  }
  return text;
}

/** The show date whose day sheet now holds the answers, for the "View updated day" link. */
export function copiedDay(answer: CopyAnswer): string | null {
  return (answer.updated_fields ?? 0) > 0 || (answer.unchanged_fields ?? 0) > 0 ? (answer.venue_id ?? null) : null;
}

export interface CopyCalls {
  invoke: CopyInvoke;
  confirm: (request: { title: string; message: string; confirmText: string; cancelText: string }) => Promise<boolean>;
  alert: (text: string) => void;
}

/** The card's variant. Answers the show date that holds the answers, or null when nothing was copied. */
export async function copyResponseToDaySheet(responseId: string, calls: CopyCalls): Promise<string | null> {
  const result = await runCopy(responseId, calls.invoke, {
    chooseDay: async () => {
      calls.alert('Multiple Tourvane days match this show — open the Conversation panel and use "Copy to Day Sheet" there to pick a specific day.');
      return null;
    },
    confirmReplace: async (existing) => {
      const overwrite = await calls.confirm({
        title: 'Replace existing Tourvane values?',
        message: 'The Tourvane day sheet already has values for: ' + replacedNames(existing) + '.\n\nOverwrite with the response answers?',
        confirmText: 'Overwrite',
        cancelText: 'Cancel',
      });
      if (!overwrite) return false;
      return guessedPicks(existing, calls.confirm);
    },
  });
  if (result.kind === 'stopped') return null;
  if (result.kind === 'failed') {
    calls.alert('Failed to copy: ' + (result.message || 'unknown error'));
    return null;
  }
  calls.alert(copiedText(result.answer, false));
  return copiedDay(result.answer);
}

/** The conversation panel's variant: the panel's own dialogs ask; errors read "❌ " + the message. */
export async function copyResponseFromPanel(responseId: string, invoke: CopyInvoke, questions: CopyQuestions, report: (text: string) => void): Promise<string | null> {
  const result = await runCopy(responseId, invoke, questions);
  if (result.kind === 'stopped') return null;
  if (result.kind === 'failed') {
    report('❌ ' + (result.message || 'Failed to copy'));
    return null;
  }
  report(copiedText(result.answer, true));
  return copiedDay(result.answer);
}

/**
 * After "Overwrite": for each time whose item was found by its title alone, whether it goes to a new item
 * instead. Any way out of that question keeps the replacement the user has just confirmed.
 */
async function guessedPicks(existing: ExistingValues, confirm: CopyCalls['confirm']): Promise<true | SchedulePicks> {
  const picks: SchedulePicks = {};
  for (const [field, value] of Object.entries(existing)) {
    if (!value.guess) continue;
    const addNew = await confirm({
      title: 'Add as a new item?',
      message: '"' + (value.item ?? '') + '" was matched by its title only. Add ' + String(value.new) + ' as a new schedule item instead of changing it?',
      confirmText: 'Add as a new item',
      cancelText: 'Replace',
    });
    if (addNew) picks[field] = NEW_SCHEDULE_ITEM;
  }
  return Object.keys(picks).length > 0 ? picks : true;
}

/** The replaced fields as the card's question lists them, each schedule time with the item it changes. */
function replacedNames(existing: ExistingValues): string {
  return Object.entries(existing)
    .map(([field, value]) => (value.item ? field + ' ("' + value.item + '")' : field))
    .join(', ');
}

/** A schedule item as a choice reads: "18:30–19:00 Doors". */
export const scheduleChoiceText = (choice: ScheduleChoice) =>
  [[choice.start_time, choice.end_time].filter(Boolean).join('–'), choice.title || 'Untitled item'].filter(Boolean).join(' ');

/** A field name as the replace dialog shows it: "soundcheck_time" → "SOUNDCHECK TIME". */
export const fieldTitle = (field: string) => field.replace(/_/g, ' ').toUpperCase();
