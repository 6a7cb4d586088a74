// The design system's own question for a rate the exchange-rate service could not give: a number field with
// "Use rate" and "Cancel", filled with the tour's own rate when it has one. Answers the typed text, or null when
// dismissed.
import { useEffect, useState } from 'react';
import { AlertDialog, AlertDialogContent, AlertDialogDescription, AlertDialogTitle } from '../../foundation/ui/alert-dialog';
import { Button } from '../../foundation/ui/button';
import { Input } from '../../foundation/ui/input';

export interface RateQuestion {
  text: string;
  /** The answer the field starts from (the tour's own rate), or empty. */
  initial: string;
  answer(value: string | null): void;
}

export function RateQuestionDialog({ question }: { question: RateQuestion | null }) {
  const [value, setValue] = useState('');
  // Each question starts from its own answer (the tour's rate), never from an example figure.
  useEffect(() => setValue(question?.initial ?? ''), [question]);
  const settle = (answer: string | null) => {
    question?.answer(answer);
    setValue('');
  };
  return (
    <AlertDialog open={Boolean(question)} onOpenChange={(open) => !open && settle(null)}>
      {question ? (
        <AlertDialogContent>
          <AlertDialogTitle>Exchange rate needed</AlertDialogTitle>
          <AlertDialogDescription>{question.text}</AlertDialogDescription>
          <form
            className="space-y-3"
            onSubmit={(event) => {
              event.preventDefault();
              settle(value);
            }}
          >
            <Input aria-label="Exchange rate" inputMode="decimal" value={value} onChange={(e) => setValue(e.target.value)} autoFocus />
            <div className="flex justify-end gap-2">
              <Button type="button" variant="outline" onClick={() => settle(null)}>
                Cancel
              </Button>
              <Button type="submit">Use rate</Button>
            </div>
          </form>
        </AlertDialogContent>
      ) : null}
    </AlertDialog>
  );
}
