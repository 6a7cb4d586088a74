// Test support: renders a travel section with a fresh query client, the given store and scripted answers to
// confirmation questions.
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { render } from '@testing-library/react';
import type { ReactElement } from 'react';
import { vi } from 'vitest';
import { ConfirmContext } from '../../../foundation/confirm/confirmContext';
import type { ConfirmRequest } from '../../../foundation/confirm/confirmRequest';
import { TravelStoreContext, type TravelStore } from '../travelStore';

export function renderSection(element: ReactElement, store: TravelStore, answers: boolean[] = []) {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  const confirm = vi.fn(async (_request?: ConfirmRequest) => answers.shift() ?? false);
  const view = render(
    <QueryClientProvider client={client}>
      <TravelStoreContext.Provider value={store}>
        <ConfirmContext.Provider value={{ confirm }}>{element}</ConfirmContext.Provider>
      </TravelStoreContext.Provider>
    </QueryClientProvider>,
  );
  return { ...view, confirm, client };
}
