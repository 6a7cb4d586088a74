// The creation flows' services wired to the app: the entity interface, the signed-in user, the assistant,
// the query cache and the shared confirmation. Pages that open the tour dialog take them from here:
//
//   const services = useTourCreationServices();
//   <CreateTourDialog onCreateTour={(data) => createTour(data, services)} defaultArtist={artist} />

import { useQueryClient } from '@tanstack/react-query';
import { useMemo } from 'react';
import { useConfirm } from '../../app/confirm/useConfirm';
import { appClient } from '../../store/appClient';
import type { TourCreationServices } from './createTourFlows';

export function useTourCreationServices(): TourCreationServices {
  const queryClient = useQueryClient();
  const { confirm } = useConfirm();
  return useMemo(
    () => ({
      entities: appClient.entities,
      currentUserEmail: async () => {
        try {
          return (await appClient.auth.me()).email ?? null;
        } catch {
          return null;
        }
      },
      invokeLLM: (args) => appClient.integrations.Core.InvokeLLM(args),
      invalidate: (queryKey) => void queryClient.invalidateQueries({ queryKey: [...queryKey] }),
      confirm: (message) => confirm(message),
      makeId: () => crypto.randomUUID(),
    }),
    [queryClient, confirm],
  );
}
