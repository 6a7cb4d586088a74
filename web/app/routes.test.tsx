import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { Suspense } from 'react';
import { RouterProvider, createMemoryRouter, data } from 'react-router';
import { afterAll, afterEach, describe, expect, it, vi } from 'vitest';

vi.mock('./wiring/auth', () => ({
  auth: {
    isAuthenticated: async () => false,
    me: async () => ({ id: 'u1', email: 'tm@example.com' }),
    getCurrentSession: async () => ({ data: { session: null }, error: null }),
  },
}));

// The home page's own services, faked: the signed-in user above with no artists.
vi.mock('../home/homeWiring', async () => ({
  homeServices: (await import('../home/testing')).fakeHomeServices({ id: 'u1', email: 'tm@example.com' }),
}));

// The artist pages' store, faked the same way: the same user, no records.
vi.mock('../teams/artists/artistWiring', async () => ({
  artistStore: (await import('../teams/artists/testing')).memoryArtistStore({ id: 'u1', email: 'tm@example.com' }).store,
}));

const { appRoutes } = await import('./routes');
const { ErrorScreen, describeRouteError } = await import('./ErrorScreen');

function renderAt(...entries: string[]) {
  return show(createMemoryRouter(appRoutes(), { initialEntries: entries, initialIndex: entries.length - 1 }));
}

function show(router: ReturnType<typeof createMemoryRouter>) {
  render(
    <QueryClientProvider client={new QueryClient()}>
      <Suspense fallback={<p>Loading...</p>}>
        <RouterProvider router={router} />
      </Suspense>
    </QueryClientProvider>,
  );
  return router;
}

afterEach(cleanup);
// Frame pages shown here without services of the test's own load the real frame wiring in the background. On a
// slow machine that import was still under way when the last test ended, and the modules it reached after the page
// environment was torn down failed the run: the file ends once the wiring has loaded.
afterAll(async () => {
  await import('./layout/frameWiring');
});

describe('route table', () => {
  it.each(['/no-such-page', '/tour-dashboard/extra', '/landing/extra'])('%s is replaced by the home page', async (address) => {
    const router = renderAt('/landing', address);
    await screen.findByText('tm@example.com | user');
    expect(router.state.location.pathname).toBe('/');
    expect(router.state.historyAction).toBe('REPLACE');
    await router.navigate(-1);
    expect(router.state.location.pathname).toBe('/landing');
  });

  it('organisations lands on the artist management address without leaving itself in the history', async () => {
    const router = createMemoryRouter(appRoutes(), { initialEntries: ['/landing', '/organisations'], initialIndex: 1 });
    const seen: string[] = [];
    router.subscribe((state) => seen.push(state.location.pathname));
    show(router);
    await screen.findByRole('heading', { name: 'Artist & Crew Management' }, { timeout: 10_000 });
    expect(router.state.location.pathname).toBe('/artist-management');
    expect(seen).not.toContain('/');
    await router.navigate(-1);
    expect(router.state.location.pathname).toBe('/landing');
  });

  it.each([
    ['/landing', 'Sign In'],
    ['/reset-password', 'Update Password'],
  ])('%s is a public page of the main script', async (address, button) => {
    renderAt(address);
    expect(await screen.findByRole('button', { name: button })).toBeTruthy();
  });

  it('/advance-form is public: without a session it shows the form page, never sign-in', async () => {
    const router = renderAt('/advance-form');
    expect(await screen.findByText('Invalid link - no token provided', undefined, { timeout: 10_000 })).toBeTruthy();
    expect(router.state.location.pathname).toBe('/advance-form');
  });

  it.each([
    ['/privacy', 'Privacy Policy', 'International Data Transfers'],
    ['/terms', 'Terms of Service', '15. Contact Information'],
  ])('%s loads its page script on first visit inside the frame', async (address, title, lastSection) => {
    renderAt(address);
    expect(await screen.findByRole('heading', { name: title })).toBeTruthy();
    expect(screen.getByRole('heading', { name: lastSection })).toBeTruthy();
    expect(screen.getByText('Last updated: December 30, 2024')).toBeTruthy();
  });
});

describe('route error screen', () => {
  it.each([
    [new Error('boom'), { message: 'boom', status: undefined }],
    [{ status: 404, statusText: 'Not Found', internal: true, data: 'x' }, { message: 'Not Found' }],
    [{ text: 'plain words' }, { message: 'plain words' }],
    ['just a string', { message: 'An unexpected error occurred' }],
    [{ stack: undefined, error: { stack: 'inner stack' } }, { details: 'inner stack' }],
  ])('describes %j', (error, expected) => {
    expect(describeRouteError(error)).toMatchObject(expected);
  });

  function Thrower(): never {
    throw new Error('page exploded');
  }

  it('replaces a page that throws, with Reload, Go home and the details toggle', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const router = createMemoryRouter([{ path: '/', element: <Thrower />, errorElement: <ErrorScreen /> }]);
    render(<RouterProvider router={router} />);
    expect(await screen.findByRole('heading', { name: 'Something went wrong' })).toBeTruthy();
    expect(screen.getByText('the app hit an unexpected problem.')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Reload' })).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Go home' })).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Show details' }));
    expect(screen.getByText('page exploded')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Hide details' }));
    expect(screen.queryByText('page exploded')).toBeNull();
    error.mockRestore();
  });

  it('a route error of status 404 reads "Error 404 — the app hit an unexpected problem."', async () => {
    const router = createMemoryRouter([
      {
        path: '/',
        loader: () => {
          throw data('missing', { status: 404, statusText: 'Not Found' });
        },
        element: <p>never</p>,
        errorElement: <ErrorScreen />,
      },
    ]);
    render(<RouterProvider router={router} />);
    expect(await screen.findByText('Error 404 — the app hit an unexpected problem.')).toBeTruthy();
  });
});
