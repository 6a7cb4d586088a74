// Reads support messages (fresh from the backend when it can be reached, so an answer given elsewhere
// shows at once); a failing read is logged and shows none.
import { useCallback, useEffect, useState } from 'react';
import { appClient } from '../../app/wiring/appClient';
import type { SupportMessage } from './supportMessages';

export function useSupportMessages(where: Record<string, unknown>[] | null, logPrefix: string) {
  const [messages, setMessages] = useState<SupportMessage[]>([]);
  const [loading, setLoading] = useState(true);
  const key = JSON.stringify(where);
  const reload = useCallback(async () => {
    if (!where) return;
    try {
      const lists = await Promise.all(where.map((criteria) => appClient.entities.Message.filter(criteria, { fresh: true }) as Promise<unknown[]> as Promise<SupportMessage[]>));
      setMessages(lists.flat());
    } catch (error) {
      console.error(`[${logPrefix}] Error fetching messages:`, error);
      setMessages([]);
    } finally {
      setLoading(false);
    }
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [key, logPrefix]);
  useEffect(() => {
    void reload();
  }, [reload]);
  return { messages, loading, reload };
}

export function formatWhen(value: string | null | undefined, options: Intl.DateTimeFormatOptions): string {
  if (!value) return '';
  const date = new Date(value);
  return Number.isNaN(date.getTime()) ? '' : date.toLocaleString('en-US', options);
}
