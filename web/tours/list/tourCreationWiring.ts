// The creation flows' services on the real store: the entity interface, the signed-in user, the
// assistant, the query cache and a plain question.
import type { QueryClient } from '@tanstack/react-query';
import { appClient } from '../../store/appClient';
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
    makeId: () => crypto.randomUUID(),
  };
}
