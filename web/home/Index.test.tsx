import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { MemoryRouter } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ConfirmProvider } from '../foundation/confirm/ConfirmProvider';
import Index, { JOIN_AN_ARTIST_HINT, SAFETY_TIMEOUT_MS } from './Index';
import { HomeServicesContext, type HomeServices } from './homeServices';
import { fakeHomeServices } from './testing';
import { privatePicture, privatePicturesForEachTest } from '../backend/storedFiles/testing/privatePictures';
import type { HomeUser } from './homeTypes';
import { DaySheetServicesContext, type DaySheetServices } from '../daysheets/daySheetServices';

/**
 * The calendar view's records: none. Without them the calendar would load the app's own record wiring, which
 * may still be loading when a test ends.
 */
const emptyCalendarServices = {
  me: async () => ({ id: 'u1', email: 'crew@example.com', role: 'user' }),
  records: new Proxy({}, { get: () => ({ list: async () => [], filter: async () => [] }) }),
} as unknown as DaySheetServices;

function renderHome(services: HomeServices) {
  render(
    <QueryClientProvider client={new QueryClient({ defaultOptions: { queries: { retry: false } } })}>
      <ConfirmProvider>
        <HomeServicesContext.Provider value={services}>
          <DaySheetServicesContext.Provider value={emptyCalendarServices}>
            <MemoryRouter>
              <Index />
            </MemoryRouter>
          </DaySheetServicesContext.Provider>
        </HomeServicesContext.Provider>
      </ConfirmProvider>
    </QueryClientProvider>,
  );
}

const member: HomeUser = { id: 'u1', email: 'crew@example.com', role: 'user' };
const downloadedPictures = privatePicturesForEachTest();

beforeEach(() => {
  sessionStorage.clear();
  localStorage.clear();
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
  vi.spyOn(console, 'info').mockImplementation(() => undefined);
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('home dashboard', () => {
  it('shows cached artists first, then the server list, with a leave button only on artists not owned', async () => {
    let answer: ((value: Array<{ artist_id: string }>) => void) | undefined;
    const services = fakeHomeServices(member, {
      localArtists: async () => [{ id: 'own', name: 'Own Band', owner_email: 'CREW@example.com' }],
      serverMembershipsOf: () => new Promise((resolve) => (answer = resolve)),
      serverArtistsByIds: async () => [{ id: 'm', name: 'Member Band', owner_email: 'boss@example.com' }],
    });
    renderHome(services);
    await screen.findByText('Own Band');
    expect(screen.getByText('Select an artist to continue')).toBeTruthy();
    expect(screen.queryByTitle('Remove yourself from Own Band')).toBeNull();
    // The owner of an artist finds Artist Management from home.
    expect(screen.getByRole('link', { name: 'Artist Management' }).getAttribute('href')).toBe('/artist-management');
    // The membership read may start only after the cached tiles are drawn: answer it once it has been asked.
    await waitFor(() => expect(answer).toBeDefined());
    act(() => answer?.([{ artist_id: 'm' }]));
    await screen.findByText('Member Band');
    expect(screen.getByTitle('Remove yourself from Member Band')).toBeTruthy();
    expect(screen.getByText('crew@example.com | user')).toBeTruthy();
  });

  it('offers no Artist Management link to someone who only works for other artists', async () => {
    renderHome(fakeHomeServices(member, { serverMembershipsOf: async () => [{ artist_id: 'm' }], serverArtistsByIds: async () => [{ id: 'm', name: 'Member Band', owner_email: 'boss@example.com' }] }));
    await screen.findByText('Member Band');
    expect(screen.queryByRole('link', { name: 'Artist Management' })).toBeNull();
  });

  it('leaving asks first, then drops the tile', async () => {
    const services = fakeHomeServices(member, {
      serverMembershipsOf: async () => [{ artist_id: 'm' }],
      serverArtistsByIds: async () => [{ id: 'm', name: 'Member Band' }],
    });
    renderHome(services);
    fireEvent.click(await screen.findByTitle('Remove yourself from Member Band'));
    expect(await screen.findByText('Leave Member Band?')).toBeTruthy();
    expect(screen.getByText("You'll no longer see Member Band on your home page. An admin can add you back later if needed.")).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Leave' }));
    await waitFor(() => expect(screen.queryByText('Member Band')).toBeNull());
    expect(services.leaveArtist).toHaveBeenCalledWith('m');
    expect(services.invalidateModuleAccessCache).toHaveBeenCalled();
  });

  // Anyone may create their own artist: a new account's home says so above the button that does it, and how to
  // join someone else's artist; it never tells them to wait for an admin above that button.
  it.each<[string, HomeUser, Partial<HomeServices>, string, string, { create: boolean; joinHint: boolean }]>([
    ['member online', member, {}, 'No Artists Yet', 'Get started by creating your first artist', { create: true, joinHint: true }],
    ['admin online', { ...member, role: 'admin' }, {}, 'No Artists Yet', 'Get started by creating your first artist', { create: true, joinHint: false }],
    [
      'offline',
      member,
      { canReachNetwork: () => false },
      'No Offline Data Available',
      'You need to log in while online at least once to sync your data for offline use. Connect to the internet and log in to download your data.',
      { create: false, joinHint: false },
    ],
  ])('without artists, %s', async (_name, user, overrides, heading, text, offers) => {
    renderHome(fakeHomeServices(user, overrides));
    expect(await screen.findByText(heading)).toBeTruthy();
    expect(screen.getByText(text)).toBeTruthy();
    expect(screen.getByText('Welcome to Tourvane')).toBeTruthy();
    expect(screen.queryByRole('link', { name: 'Create Artist' }) !== null).toBe(offers.create);
    expect(screen.queryByText(JOIN_AN_ARTIST_HINT) !== null).toBe(offers.joinHint);
    expect(screen.queryByText(/Contact your admin/)).toBeNull();
  });

  it('shows the recovery screen when the sign-in cannot be confirmed online, and "Continue offline" opens the home screen', async () => {
    const services = fakeHomeServices(member, { me: async () => Promise.reject(new Error('Failed to fetch')) });
    renderHome(services);
    expect(await screen.findByText("Can't verify your login right now")).toBeTruthy();
    // The screen's own words, and what failed beneath them.
    expect(screen.getByText("The app couldn't confirm your session. You're online, so this is likely a temporary blip.")).toBeTruthy();
    expect(screen.getByText('Details: Reading your account failed: Failed to fetch.')).toBeTruthy();
    expect(services.goToLanding).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole('button', { name: 'Continue offline' }));
    expect(await screen.findByText('No Artists Yet')).toBeTruthy();
  });

  it('"Sign in again" remembers the explicit sign-out and goes to Landing', async () => {
    const services = fakeHomeServices(member, { me: async () => Promise.reject(new Error('Failed to fetch')) });
    renderHome(services);
    fireEvent.click(await screen.findByRole('button', { name: 'Sign in again' }));
    expect(localStorage.getItem('explicit_logout')).toBe('true');
    expect(services.goToLanding).toHaveBeenCalled();
  });

  it('ends loading after the safety limit even when the sign-in never answers', async () => {
    vi.useFakeTimers();
    renderHome(fakeHomeServices(member, { isAuthenticated: () => new Promise(() => undefined) }));
    expect(screen.getByText('Loading your dashboard...')).toBeTruthy();
    await act(async () => {
      await vi.advanceTimersByTimeAsync(SAFETY_TIMEOUT_MS);
    });
    expect(console.warn).toHaveBeenCalledWith('[Index] Safety timeout (20000ms) - forcing loading to complete');
    expect(screen.queryByText('Loading your dashboard...')).toBeNull();
  });

  it('a sign-in whose administrator check does not answer opens home before the safety limit', async () => {
    // Right after the first sign-in of a run the check competes with the first synchronisation's requests.
    vi.useFakeTimers();
    const services = fakeHomeServices(member, { checkUserAdminStatus: () => new Promise(() => undefined) });
    renderHome(services);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(SAFETY_TIMEOUT_MS - 1);
    });
    expect(screen.queryByText("Can't verify your login right now")).toBeNull();
    expect(screen.getByText('No Artists Yet')).toBeTruthy();
    expect(screen.getByText('crew@example.com | user')).toBeTruthy();
  });

  it('names the step that did not answer within the safety limit, and opens home once it answers', async () => {
    vi.useFakeTimers();
    let answer: ((signedIn: boolean) => void) | undefined;
    renderHome(fakeHomeServices(member, { isAuthenticated: () => new Promise((resolve) => (answer = resolve)) }));
    await act(async () => {
      await vi.advanceTimersByTimeAsync(SAFETY_TIMEOUT_MS);
    });
    expect(screen.getByText("Can't verify your login right now")).toBeTruthy();
    expect(screen.getByText("The app couldn't confirm your session. You're online, so this is likely a temporary blip.")).toBeTruthy();
    expect(screen.getByText('Details: Reading your sign-in on this device did not answer within 20 s.')).toBeTruthy();
    await act(async () => {
      answer?.(true);
      await vi.advanceTimersByTimeAsync(1);
    });
    expect(screen.queryByText("Can't verify your login right now")).toBeNull();
    expect(screen.getByText('No Artists Yet')).toBeTruthy();
  });

  it('on a phone the safety limit is 8000 ms', async () => {
    vi.useFakeTimers();
    renderHome(fakeHomeServices(member, { isMobile: () => true, isAuthenticated: () => new Promise(() => undefined) }));
    await act(async () => {
      await vi.advanceTimersByTimeAsync(7999);
    });
    expect(screen.getByText('Loading your dashboard...')).toBeTruthy();
    await act(async () => {
      await vi.advanceTimersByTimeAsync(1);
    });
    expect(console.warn).toHaveBeenCalledWith('[Index] Safety timeout (8000ms) - forcing loading to complete');
    expect(screen.queryByText('Loading your dashboard...')).toBeNull();
  });

  it('a membership change fetches the artists again', async () => {
    const services = fakeHomeServices(member);
    renderHome(services);
    await screen.findByText('No Artists Yet');
    (services.serverMembershipsOf as ReturnType<typeof vi.fn>).mockResolvedValue([{ artist_id: 'n' }]);
    (services.serverArtistsByIds as ReturnType<typeof vi.fn>).mockResolvedValue([{ id: 'n', name: 'New Band' }]);
    act(() => void window.dispatchEvent(new CustomEvent('artistMembershipChanged', { detail: {} })));
    expect(await screen.findByText('New Band')).toBeTruthy();
    expect(services.clearHydrationState).toHaveBeenCalledWith(['artists', 'artist_members', 'artist_permissions']);
  });

  it("draws an artist's logo from private storage through the stored-image component", async () => {
    const services = fakeHomeServices(member, {
      localArtists: async () => [{ id: 'own', name: 'Own Band', owner_email: 'crew@example.com', logo_url: privatePicture('logos/own.png') }],
    });
    renderHome(services);
    const logo = await screen.findByTestId('artist-logo', {}, { timeout: 15000 });
    expect(logo.getAttribute('src')).toMatch(/^data:image\/png;base64,/);
    expect(downloadedPictures).toContain('logos/own.png');
  }, 20000);

  it('"My Calendar" switches to the calendar view and is remembered under "home_view"', async () => {
    const services = fakeHomeServices(member, { localArtists: async () => [{ id: 'own', name: 'Own Band', owner_email: 'crew@example.com' }] });
    renderHome(services);
    await screen.findByText('Own Band');
    fireEvent.click(screen.getByRole('button', { name: 'My Calendar' }));
    expect(localStorage.getItem('home_view')).toBe('calendar');
    expect(screen.getByText('Your tour dates across all artists')).toBeTruthy();
    expect(screen.getByTestId('home-calendar')).toBeTruthy();
    expect(screen.queryByTestId('artist-tile')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Artists' }));
    expect(localStorage.getItem('home_view')).toBe('artists');
    expect(screen.getByTestId('artist-tile')).toBeTruthy();
  });

  it('"home_view" set to "calendar" opens the calendar view directly, under the two clocks', async () => {
    localStorage.setItem('home_view', 'calendar');
    const services = fakeHomeServices({ ...member, home_timezone: 'Asia/Tokyo' }, { localArtists: async () => [{ id: 'own', name: 'Own Band', owner_email: 'crew@example.com' }] });
    renderHome(services);
    await screen.findByTestId('home-calendar');
    expect(screen.getByRole('button', { name: 'My Calendar' }).getAttribute('aria-pressed')).toBe('true');
    const clock = screen.getByTestId('timezone-clock');
    expect(clock.textContent).toMatch(/Local\d{2}:\d{2}/);
    expect(clock.textContent).toMatch(/Home\d{2}:\d{2}GMT\+9/);
  });
});
