// The tour's e-mail threads and messages, read straight from the backend (only the server writes messages).
import { useQuery } from '@tanstack/react-query';
import { orThrow, remoteActions } from '../../backend/remoteActions';
import type { RemoteQuery } from '../../store/remote';
import type { AdvanceEmailMessage, AdvanceEmailThread } from './threadRecords';

export const threadKeys = {
  threads: (tourId: string) => ['advanceThreads', tourId],
  messages: (tourId: string) => ['advanceMessages', tourId],
};

async function rows<T>(table: string, query: RemoteQuery): Promise<T[]> {
  return orThrow(await remoteActions.read<T>(table, query, 'Loading the conversations')) ?? [];
}

export function useThreads(tourId: string) {
  return useQuery({
    queryKey: threadKeys.threads(tourId),
    queryFn: () => rows<AdvanceEmailThread>('advance_email_threads', { equals: { tour_id: tourId }, order: { field: 'created_at', ascending: true } }),
  });
}

export function useThreadMessages(tourId: string) {
  return useQuery({
    queryKey: threadKeys.messages(tourId),
    queryFn: () => rows<AdvanceEmailMessage>('advance_email_messages', { equals: { tour_id: tourId }, order: { field: 'sent_at', ascending: true } }),
  });
}
