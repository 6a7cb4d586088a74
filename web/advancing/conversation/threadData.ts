// The tour's e-mail threads and messages, read straight from the backend (only the server writes messages).
import { useQuery } from '@tanstack/react-query';
import { supabase } from '../../backend/client';
import type { AdvanceEmailMessage, AdvanceEmailThread } from './threadRecords';

export const threadKeys = {
  threads: (tourId: string) => ['advanceThreads', tourId],
  messages: (tourId: string) => ['advanceMessages', tourId],
};

async function rows<T>(promise: PromiseLike<{ data: unknown; error: { message: string } | null }>): Promise<T[]> {
  const { data, error } = await promise;
  if (error) throw new Error(error.message);
  return (data ?? []) as T[];
}

export function useThreads(tourId: string) {
  return useQuery({
    queryKey: threadKeys.threads(tourId),
    queryFn: () => rows<AdvanceEmailThread>(supabase.from('advance_email_threads').select('*').eq('tour_id', tourId).order('created_at')),
  });
}

export function useThreadMessages(tourId: string) {
  return useQuery({
    queryKey: threadKeys.messages(tourId),
    queryFn: () => rows<AdvanceEmailMessage>(supabase.from('advance_email_messages').select('*').eq('tour_id', tourId).order('sent_at')),
  });
}
