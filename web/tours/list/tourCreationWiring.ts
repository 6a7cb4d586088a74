// The creation flows' services on the real store: the entity interface, the signed-in user, the
// assistant, the query cache, a plain question and a note shown as a toast.
import type { QueryClient } from '@tanstack/react-query';
import { appClient } from '../../app/wiring/appClient';
import { toast } from '../../foundation/ui/toaster';
import type { TourCreationServices } from '../create/createTourFlows';

export function tourCreationServices(queryClient: QueryClient, confirm: (message: string) => Promise<boolean>): TourCreationServices {
  return {
    entities: appClient.entities,
    async currentUserEmail() {
      try {
        return (await appClient.auth.me()).email ?? null;
      } catch {
        return null;
      }
    },
    invokeLLM: (args) => appClient.integrations.Core.InvokeLLM(args),
    invalidate: (queryKey) => void queryClient.invalidateQueries({ queryKey: [...queryKey] }),
    confirm,
    // Long enough to read a sentence that names a setting.
    notify: (text) => void toast.warning(text, { duration: 20_000 }),
    makeId: () => crypto.randomUUID(),
  };
}
