// The conversation panel's "Copy to Day Sheet": the user picks the day when none matched, confirms
// replacements in the panel's own dialogs, and follows "View Updated Day" afterwards.
import { useRef, useState } from 'react';
import { Link } from 'react-router';
import { Button } from '../../foundation/ui/button';
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from '../../foundation/ui/dialog';
import { parseLocalDate } from '../../foundation/dateUtils';
import {
  NEW_SCHEDULE_ITEM,
  copyResponseFromPanel,
  fieldTitle,
  scheduleChoiceText,
  type AvailableDay,
  type CopyInvoke,
  type ExistingValue,
  type ExistingValues,
  type SchedulePicks,
} from '../copyResponse';
import { showOutcome } from '../../foundation/feedback/outcomeToast';

type Question =
  | { kind: 'day'; days: AvailableDay[]; answer(day: string | null): void }
  | { kind: 'replace'; existing: ExistingValues; answer(ok: boolean | SchedulePicks): void };

const dayDate = (date: string | null | undefined) =>
  parseLocalDate(date ?? undefined)?.toLocaleDateString('en-US', { month: 'short', day: 'numeric', year: 'numeric' }) ?? '';
const shown = (value: unknown) => (value === null || value === undefined ? '' : String(value));

export function CopyToDaySheet(props: { responseId: string; invoke: CopyInvoke; onCopied(showDateId: string): Promise<void>; dayLink: (showDateId: string) => string }) {
  const [busy, setBusy] = useState(false);
  const [question, setQuestion] = useState<Question | null>(null);
  const [copiedDay, setCopiedDay] = useState<string | null>(null);
  // The schedule item picked for each time that several of the day's items could take.
  const [picks, setPicks] = useState<SchedulePicks>({});
  const pending = useRef<Question | null>(null);

  const ask = <T,>(make: (answer: (value: T) => void) => Question) =>
    new Promise<T>((resolve) => {
      const next = make((value: T) => {
        pending.current = null;
        setQuestion(null);
        resolve(value);
      });
      pending.current = next;
      setQuestion(next);
    });

  const copy = async () => {
    setBusy(true);
    try {
      const day = await copyResponseFromPanel(
        props.responseId,
        props.invoke,
        {
          chooseDay: (days) => ask<string | null>((answer) => ({ kind: 'day', days, answer })),
          confirmReplace: (existing) => {
            setPicks({});
            return ask<boolean | SchedulePicks>((answer) => ({ kind: 'replace', existing, answer }));
          },
        },
        showOutcome,
      );
      if (day) {
        setCopiedDay(day);
        await props.onCopied(day);
      }
    } finally {
      setBusy(false);
    }
  };
  const cancel = () => {
    const open = pending.current;
    if (open?.kind === 'day') open.answer(null);
    else if (open?.kind === 'replace') open.answer(false);
  };

  return (
    <div className="flex flex-wrap items-center gap-2">
      <Button size="sm" variant="secondary" onClick={() => void copy()} disabled={busy}>
        {busy ? 'Analyzing...' : 'Copy to Day Sheet'}
      </Button>
      {copiedDay && (
        <Link to={props.dayLink(copiedDay)} className="text-sm text-primary underline">
          View Updated Day
        </Link>
      )}
      <Dialog open={question?.kind === 'day'} onOpenChange={(open) => !open && cancel()}>
        <DialogContent className="max-w-md">
          <DialogHeader>
            <DialogTitle>Select Tourvane Day</DialogTitle>
            <DialogDescription>No matching day found automatically. Please select which Tourvane day to copy this response to:</DialogDescription>
          </DialogHeader>
          <ul className="flex max-h-80 flex-col gap-1 overflow-y-auto">
            {question?.kind === 'day' &&
              question.days.map((day) => (
                <li key={day.id} className="flex items-center gap-3 rounded-lg border border-border px-3 py-2">
                  <span className="min-w-0 flex-1">
                    <span className="block truncate font-medium">{day.venue_name || 'Unnamed Venue'}</span>
                    <span className="block text-xs text-muted-foreground">
                      {[day.city, dayDate(day.date)].filter(Boolean).join(' • ')}
                    </span>
                  </span>
                  <Button size="sm" onClick={() => question.answer(day.id)}>
                    Select
                  </Button>
                </li>
              ))}
          </ul>
          <DialogFooter>
            <Button variant="secondary" onClick={cancel}>
              Cancel
            </Button>
          </DialogFooter>
        </DialogContent>
      </Dialog>
      <Dialog open={question?.kind === 'replace'} onOpenChange={(open) => !open && cancel()}>
        <DialogContent className="max-w-md">
          <DialogHeader>
            <DialogTitle>Replace Existing Values?</DialogTitle>
            <DialogDescription>The following fields already have values in the Tourvane day sheet:</DialogDescription>
          </DialogHeader>
          <ul className="flex max-h-80 flex-col gap-2 overflow-y-auto text-sm">
            {question?.kind === 'replace' &&
              Object.entries(question.existing).map(([field, values]) => (
                <ReplacedField key={field} field={field} values={values} pick={picks[field]} onPick={(pick) => setPicks((now) => ({ ...now, [field]: pick }))} />
              ))}
          </ul>
          <DialogFooter>
            <Button variant="secondary" onClick={cancel}>
              Cancel
            </Button>
            <Button onClick={() => question?.kind === 'replace' && question.answer(Object.fromEntries(Object.entries(picks).filter(([, pick]) => pick)))}>Replace Values</Button>
          </DialogFooter>
        </DialogContent>
      </Dialog>
    </div>
  );
}

/**
 * One value the copy would replace: its field, "Current: " → "New: ", and the name of the schedule item it
 * changes. Where several items could take the time the user picks one; where the item was found by its title
 * alone the time may go to a new item instead.
 */
function ReplacedField({ field, values, pick, onPick }: { field: string; values: ExistingValue; pick: string | undefined; onPick: (pick: string) => void }) {
  const choices = values.choices ?? [];
  const chosen = pick ?? choices[0]?.id ?? '';
  const addsNew = chosen === NEW_SCHEDULE_ITEM;
  const changed = choices.find((choice) => choice.id === chosen);
  const current = addsNew ? null : (changed?.start_time ?? values.current);
  const item = addsNew ? null : (changed?.title ?? values.item);
  return (
    <li className="rounded-lg border border-border px-3 py-2">
      <span className="block text-xs font-semibold tracking-wide [overflow-wrap:anywhere]">
        {fieldTitle(field)}
        {item ? <span className="font-normal text-muted-foreground">{' ("' + item + '")'}</span> : null}
      </span>
      <span className="block [overflow-wrap:anywhere]">
        <span className="text-muted-foreground">Current: </span>
        {shown(current)} <span aria-hidden>→</span> <span className="text-muted-foreground">New: </span>
        {shown(values.new)}
      </span>
      {choices.length > 1 ? (
        <label className="mt-1 flex flex-col gap-1 text-xs text-muted-foreground">
          Several schedule items match. Change:
          <select className="h-9 rounded-lg border border-border bg-input px-2 text-sm text-foreground" value={chosen} onChange={(event) => onPick(event.target.value)}>
            {choices.map((choice) => (
              <option key={choice.id} value={choice.id}>
                {scheduleChoiceText(choice)}
              </option>
            ))}
            {values.guess ? <option value={NEW_SCHEDULE_ITEM}>Add as a new item</option> : null}
          </select>
        </label>
      ) : values.guess ? (
        <span className="mt-1 flex flex-wrap gap-x-4 gap-y-1 text-sm" role="radiogroup" aria-label={fieldTitle(field)}>
          {[
            ['', 'Replace'],
            [NEW_SCHEDULE_ITEM, 'Add as a new item'],
          ].map(([value, label]) => (
            <label key={label} className="flex items-center gap-2">
              <input type="radio" name={'copy-' + field} checked={addsNew === (value === NEW_SCHEDULE_ITEM)} onChange={() => onPick(value)} />
              {label}
            </label>
          ))}
        </span>
      ) : null}
    </li>
  );
}
