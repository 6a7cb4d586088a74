// While the conversation panel is open and the tour has threads: the replies are fetched from the mailbox
// every 15 seconds and whenever the page becomes visible, and new messages of the tour arrive through the
// realtime channel "advance-messages-" + tour id.
import { useQueryClient } from '@tanstack/react-query';
import { useEffect, useRef } from 'react';
import { useToast } from '../../app/toast/useToast';
import { remoteActions } from '../../backend/remoteActions';
import { syncInboundEmails } from '../../backend/edgeFunctionInvoker';
import { syncFailureToast, syncReasonToast, type SyncAnswer } from './syncReport';
import { threadKeys } from './threadData';

export const SYNC_INTERVAL_MS = 15000;

interface Options {
  tourId: string;
  threadIds: string[];
  open: boolean;
  /** The keys that depend on the panel's date and category. */
  dateKeys: unknown[][];
}

export function useInboundSync({ tourId, threadIds, open, dateKeys }: Options) {
  const queryClient = useQueryClient();
  const { toast } = useToast();
  const idsKey = threadIds.join(',');
  const keysRef = useRef(dateKeys);
  keysRef.current = dateKeys;

  const refresh = () =>
    Promise.all([threadKeys.threads(tourId), threadKeys.messages(tourId)].map((queryKey) => queryClient.invalidateQueries({ queryKey })));

  const syncRef = useRef(async (_ids: string[]) => {});
  syncRef.current = async (ids: string[]) => {
    const { data, error } = await syncInboundEmails({ thread_ids: ids });
    await refresh();
    const report = error ? syncFailureToast(error.message) : syncReasonToast(data as SyncAnswer | null);
    if (report) toast({ title: report.title, description: report.description, variant: 'destructive' });
  };

  useEffect(() => {
    if (!open || !idsKey) return;
    const ids = idsKey.split(',');
    const run = () => void syncRef.current(ids);
    run();
    const timer = window.setInterval(run, SYNC_INTERVAL_MS);
    const onVisible = () => {
      if (document.visibilityState === 'visible') run();
    };
    document.addEventListener('visibilitychange', onVisible);
    return () => {
      window.clearInterval(timer);
      document.removeEventListener('visibilitychange', onVisible);
    };
  }, [open, idsKey]);

  useEffect(() => {
    if (!open || !idsKey) return;
    const ids = new Set(idsKey.split(','));
    return remoteActions.watchInserts('advance-messages-' + tourId, 'advance_email_messages', (inserted) => {
      const row = inserted as { thread_id?: string; tour_id?: string };
      if (!row.thread_id || (!ids.has(row.thread_id) && row.tour_id !== tourId)) return;
      for (const queryKey of [threadKeys.messages(tourId), ...keysRef.current]) void queryClient.invalidateQueries({ queryKey });
    });
  }, [open, idsKey, tourId, queryClient]);

  /** "Sync now": this thread alone. */
  return (threadId: string) => syncRef.current([threadId]);
}
