import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { cleanup, render, screen } from '@testing-library/react';
import { MemoryRouter } from 'react-router';
import { ConfirmProvider } from '../../foundation/confirm/ConfirmProvider';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { TourListServicesContext, type TourListServices } from '../../tours/list/tourListServices';
import OnTheRoad from './OnTheRoad';

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe('OnTheRoad', () => {
  it('an unexpected error in the page shows its crash screen with the error, the component stack and "Reload Page"', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    // A signed-in user whose record breaks the page while it renders.
    const user = {
      id: 'u1',
      email: 'tm@example.com',
      get role(): string {
        throw new Error('role unreadable');
      },
    };
    const services = { me: async () => user, goToLanding: () => undefined } as unknown as TourListServices;
    render(
      <QueryClientProvider client={new QueryClient({ defaultOptions: { queries: { retry: false } } })}>
        <TourListServicesContext.Provider value={services}>
          <ConfirmProvider>
            <MemoryRouter initialEntries={['/on-the-road']}>
              <OnTheRoad />
            </MemoryRouter>
          </ConfirmProvider>
        </TourListServicesContext.Provider>
      </QueryClientProvider>,
    );
    await screen.findByRole('heading', { name: 'OnTheRoad Crashed' });
    expect(document.querySelector('pre')?.textContent).toBe('role unreadable');
    expect(screen.getByText('Component Stack')).toBeTruthy();
    expect(screen.getByText(/RoadList/)).toBeTruthy();
    const reload = vi.fn();
    vi.spyOn(window, 'location', 'get').mockReturnValue({ ...window.location, reload } as Location);
    screen.getByRole('button', { name: 'Reload Page' }).click();
    expect(reload).toHaveBeenCalled();
  });
});
