import { useCallback, useMemo, useState, type ReactNode } from 'react';
import { Button } from '../ui/button';
import {
  AlertDialog,
  AlertDialogAction,
  AlertDialogCancel,
  AlertDialogContent,
  AlertDialogDescription,
  AlertDialogTitle,
} from '../ui/alert-dialog';
import { ConfirmContext, type ConfirmService } from './confirmContext';
import { toConfirmQuestion, type ConfirmQuestion, type ConfirmRequest } from './confirmRequest';
import { askNatively } from './nativeConfirm';

interface PendingQuestion {
  question: ConfirmQuestion;
  answer: (confirmed: boolean) => void;
  /** Set once answered: the confirm button's click and the dialog's own close both report. */
  settled: boolean;
}

/**
 * Supplies `useConfirm` to the whole application. On the desktop the question goes to the native panel;
 * elsewhere (and when the native panel fails) one in-page dialog asks. Questions that arrive while the
 * dialog is open wait their turn, each settling its own promise.
 */
export function ConfirmProvider({ children }: { children: ReactNode }) {
  const [queue, setQueue] = useState<PendingQuestion[]>([]);

  const askInPage = useCallback(
    (question: ConfirmQuestion) =>
      new Promise<boolean>((resolve) => {
        setQueue((waiting) => [...waiting, { question, answer: resolve, settled: false }]);
      }),
    [],
  );

  const service = useMemo<ConfirmService>(
    () => ({
      async confirm(request?: ConfirmRequest) {
        const question = toConfirmQuestion(request);
        const nativeAnswer = await askNatively(question);
        return nativeAnswer ?? askInPage(question);
      },
    }),
    [askInPage],
  );

  const current = queue[0];
  const settle = (confirmed: boolean) => {
    if (!current || current.settled) return;
    current.settled = true;
    current.answer(confirmed);
    setQueue((waiting) => waiting.slice(1));
  };

  return (
    <ConfirmContext.Provider value={service}>
      {children}
      <AlertDialog
        open={Boolean(current)}
        onOpenChange={(open) => {
          if (!open) settle(false);
        }}
      >
        {current && (
          <AlertDialogContent>
            <AlertDialogTitle>{current.question.title}</AlertDialogTitle>
            <AlertDialogDescription className="whitespace-pre-line">{current.question.message}</AlertDialogDescription>
            <div className="flex flex-col-reverse gap-2 sm:flex-row sm:justify-end">
              <AlertDialogCancel asChild>
                <Button variant="outline" onClick={() => settle(false)}>
                  {current.question.cancelText}
                </Button>
              </AlertDialogCancel>
              <AlertDialogAction asChild>
                <Button variant={current.question.destructive ? 'destructive' : 'primary'} onClick={() => settle(true)}>
                  {current.question.confirmText}
                </Button>
              </AlertDialogAction>
            </div>
          </AlertDialogContent>
        )}
      </AlertDialog>
    </ConfirmContext.Provider>
  );
}
