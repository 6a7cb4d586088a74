import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { RouterProvider, createMemoryRouter } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import Layout from './Layout';
import { ARTIST_MEMBERSHIP_CHANGED_EVENT, MEMBERSHIP_CHANNEL } from './membershipChannel';
import { USER_CACHE_KEY, UNREAD_COUNT_KEY } from './frameSession';
import { FrameServicesContext } from './useFrameServices';
import { fakeFrameServices } from './testing';
import { privatePicture, privatePicturesForEachTest } from '../../backend/storedFiles/testing/privatePictures';
import type { FrameServices, FrameUser } from './frameTypes';

vi.mock('../todo/TasksPanel', () => ({
  TasksPanel: ({ open }: { open: boolean }) => (open ? <div>tasks panel open</div> : null),
}));

function renderFrame(services: FrameServices, path = '/') {
  const router = createMemoryRouter(
    [{ path: '/', element: <Layout />, children: [{ index: true, element: <p>home page</p> }, { path: 'privacy', element: <p>privacy page</p> }] }],
    { initialEntries: [path] },
  );
  render(
    <FrameServicesContext.Provider value={services}>
      <RouterProvider router={router} />
    </FrameServicesContext.Provider>,
  );
  return router;
}

const member: FrameUser = { id: 'u1', email: 'Crew@Example.com', role: 'user', full_name: 'Casey Crew' };
const downloadedPictures = privatePicturesForEachTest();

beforeEach(() => {
  sessionStorage.clear();
  localStorage.clear();
  vi.spyOn(console, 'info').mockImplementation(() => undefined);
  vi.spyOn(window, 'scrollTo').mockImplementation(() => undefined);
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('navigation entries by role', () => {
  it.each<[string, FrameUser, Partial<FrameServices>, string[], string[]]>([
    ['plain user', member, {}, ['Home'], ['Artists', 'Users']],
    ['team owner', member, { teamsOwnedBy: async () => [{ id: 't1' }] }, ['Home', 'Artists'], ['Users']],
    ['admin by role', { ...member, role: 'admin' }, {}, ['Home', 'Artists'], ['Users']],
    ['admin by the backend function', member, { checkUserAdminStatus: async () => ({ data: { is_admin: true }, error: null }) }, ['Artists'], ['Users']],
    ['super administrator', { ...member, email: 'BOSS@example.com' }, {}, ['Home', 'Artists', 'Users'], []],
  ])('%s', async (_name, user, overrides, shown, hidden) => {
    renderFrame(fakeFrameServices(user, overrides).services);
    const nav = await screen.findByRole('navigation', { name: 'Main' });
    for (const text of shown) expect(within(nav).getByText(text)).toBeTruthy();
    for (const text of hidden) expect(within(nav).queryByText(text)).toBeNull();
  });

  it('leads the owner of an artist back to Artist Management, also from the narrow menu, once their first artist exists', async () => {
    let owns = false;
    const ownsAnArtist = vi.fn(async () => owns);
    renderFrame(fakeFrameServices(member, { ownsAnArtist }).services);
    const nav = await screen.findByRole('navigation', { name: 'Main' });
    await waitFor(() => expect(ownsAnArtist).toHaveBeenCalledWith('Crew@Example.com'));
    expect(within(nav).queryByText('Artists')).toBeNull();
    owns = true; // the first artist was just created
    act(() => void window.dispatchEvent(new CustomEvent(ARTIST_MEMBERSHIP_CHANGED_EVENT, { detail: {} })));
    expect(await within(nav).findByText('Artists')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Open menu' }));
    expect(within(screen.getByRole('navigation', { name: 'Menu' })).getByText('Artists')).toBeTruthy();
  });

  it('shows no header, footer or to-do panel when nobody is signed in', async () => {
    const { services } = fakeFrameServices(null);
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    renderFrame(services);
    await waitFor(() => expect(services.me).toHaveBeenCalled());
    expect(screen.getByText('home page')).toBeTruthy();
    expect(screen.queryByRole('navigation', { name: 'Main' })).toBeNull();
    expect(screen.queryByText('Support')).toBeNull();
  });

  it('keeps the header\'s place while the user is read, and gives it back when nobody is signed in', async () => {
    let answer: (user: FrameUser) => void = () => undefined;
    const pending = fakeFrameServices(member, { me: vi.fn(() => new Promise<FrameUser>((resolve) => (answer = resolve))) }).services;
    renderFrame(pending);
    // The page shows at once; the header arrives later in the same place, so nothing below it moves.
    expect(screen.getByText('home page')).toBeTruthy();
    expect(screen.getByTestId('header-placeholder')).toBeTruthy();
    await act(async () => answer(member));
    await screen.findByRole('navigation', { name: 'Main' });
    expect(screen.queryByTestId('header-placeholder')).toBeNull();
    cleanup();
    sessionStorage.clear();

    const { services } = fakeFrameServices(null);
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    renderFrame(services);
    await waitFor(() => expect(screen.queryByTestId('header-placeholder')).toBeNull());
    expect(screen.queryByRole('navigation', { name: 'Main' })).toBeNull();
  });

  it('reuses the cached identity instead of asking again', async () => {
    sessionStorage.setItem(USER_CACHE_KEY, JSON.stringify({ data: { user: member, isAdmin: true, isTeamOwner: false }, timestamp: Date.now() }));
    const { services } = fakeFrameServices(member);
    renderFrame(services);
    await screen.findByText('Artists');
    expect(services.me).not.toHaveBeenCalled();
  });

  it('asks no admin check and opens no channel while offline', async () => {
    const { services, channels } = fakeFrameServices(member, { canReachNetwork: () => false });
    renderFrame(services);
    await screen.findByRole('navigation', { name: 'Main' });
    expect(services.checkUserAdminStatus).not.toHaveBeenCalled();
    expect(services.syncAllUserData).not.toHaveBeenCalled();
    expect(channels).toHaveLength(0);
    expect(console.info).toHaveBeenCalledWith('[Layout] Skipping realtime subscribe — offline');
  });
});

describe('unread support messages', () => {
  it('counts "admin" messages for administrators and follows them every 60 s', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const unread = vi.fn(async (recipient: string) => (recipient === 'admin' ? [{ id: 'm1' }, { id: 'm2' }] : []));
    const { services } = fakeFrameServices({ ...member, email: 'boss@example.com' }, { unreadMessagesFor: unread });
    renderFrame(services);
    const badge = await screen.findByTitle('Unread Messages');
    expect(badge.textContent).toBe('2');
    unread.mockImplementation(async () => [{ id: 'm1' }, { id: 'm2' }, { id: 'm3' }]);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(60000);
    });
    expect(screen.getByTitle('Unread Messages').textContent).toBe('3');
    expect(sessionStorage.getItem(UNREAD_COUNT_KEY)).toBe('3');
  });

  it('counts a member\'s own messages under "Support" and hides the badge at 0', async () => {
    const unread = vi.fn(async () => [{ id: 'm1' }]);
    const { services } = fakeFrameServices(member, { unreadMessagesFor: unread });
    renderFrame(services);
    expect((await screen.findByTitle('Support')).textContent).toBe('1');
    expect(unread).toHaveBeenCalledWith('Crew@Example.com');
  });
});

describe('membership channel', () => {
  it('announces own changes and invitations of the user\'s e-mail, and forgets the cached identity', async () => {
    const { services, channels } = fakeFrameServices(member);
    renderFrame(services);
    await waitFor(() => expect(channels).toHaveLength(1));
    const [channel] = channels;
    expect(channel.name).toBe(MEMBERSHIP_CHANNEL);
    expect(channel.listeners.map((listener) => listener.filter)).toEqual([
      { event: '*', schema: 'public', table: 'artist_members', filter: 'user_id=eq.u1' },
      { event: 'INSERT', schema: 'public', table: 'artist_members' },
      { event: 'INSERT', schema: 'public', table: 'tour_members' },
    ]);
    const events: unknown[] = [];
    window.addEventListener(ARTIST_MEMBERSHIP_CHANGED_EVENT, (event) => events.push((event as CustomEvent).detail));
    sessionStorage.setItem(USER_CACHE_KEY, 'x');
    channel.listeners[0].callback({ eventType: 'DELETE', new: null, old: { id: 'am1' } });
    expect(sessionStorage.getItem(USER_CACHE_KEY)).toBeNull();
    channel.listeners[1].callback({ eventType: 'INSERT', new: { id: 'am2', invited_email: 'someone@else.com' }, old: null });
    channel.listeners[1].callback({ eventType: 'INSERT', new: { id: 'am3', invited_email: ' crew@example.COM' }, old: null });
    expect(events).toEqual([
      { eventType: 'DELETE', record: { id: 'am1' }, userId: 'u1' },
      { eventType: 'INSERT', record: { id: 'am3', invited_email: ' crew@example.COM' }, userId: 'u1' },
    ]);
  });

  it('claims an invitation to the user\'s e-mail as soon as it arrives, for an artist or a tour', async () => {
    const { services, channels } = fakeFrameServices(member);
    renderFrame(services);
    await waitFor(() => expect(channels).toHaveLength(1));
    const claims = vi.mocked(services.claimPendingInvites);
    await waitFor(() => expect(claims).toHaveBeenCalledTimes(1)); // the one after sign-in
    const [, artistInvites, tourInvites] = channels[0].listeners;
    artistInvites.callback({ eventType: 'INSERT', new: { id: 'am2', invited_email: 'someone@else.com' }, old: null });
    tourInvites.callback({ eventType: 'INSERT', new: { id: 'tm1', invited_email: 'someone@else.com' }, old: null });
    expect(claims).toHaveBeenCalledTimes(1);
    artistInvites.callback({ eventType: 'INSERT', new: { id: 'am3', invited_email: 'crew@example.com' }, old: null });
    tourInvites.callback({ eventType: 'INSERT', new: { id: 'tm2', invited_email: 'CREW@example.com' }, old: null });
    expect(claims).toHaveBeenCalledTimes(3);
  });

  it('is opened again when the window reports "online"', async () => {
    const { services, channels } = fakeFrameServices(member);
    renderFrame(services);
    await waitFor(() => expect(channels).toHaveLength(1));
    act(() => void window.dispatchEvent(new Event('online')));
    await waitFor(() => expect(channels).toHaveLength(2));
    expect(channels[0].removed).toBe(true);
    cleanup();
    expect(channels[1].removed).toBe(true);
  });
});

describe('frame actions', () => {
  it('Ctrl+J toggles the to-do panel and tourvane:openTasks opens it', async () => {
    renderFrame(fakeFrameServices(member).services);
    await screen.findByRole('navigation', { name: 'Main' });
    const press = () => fireEvent.keyDown(window, { key: 'j', ctrlKey: true });
    act(press);
    expect(screen.getByText('tasks panel open')).toBeTruthy();
    act(press);
    expect(screen.queryByText('tasks panel open')).toBeNull();
    act(() => void window.dispatchEvent(new Event('tourvane:openTasks')));
    expect(screen.getByText('tasks panel open')).toBeTruthy();
  });

  it('switching to light stores it, marks the root, tells pages and updates the profile', async () => {
    const { services } = fakeFrameServices(member);
    const seen: unknown[] = [];
    window.addEventListener('themeChange', (event) => seen.push((event as CustomEvent).detail));
    renderFrame(services);
    fireEvent.click(await screen.findByTitle('Switch to Light Mode'));
    expect(localStorage.getItem('light_mode')).toBe('true');
    expect(document.documentElement.classList.contains('light-mode')).toBe(true);
    expect(seen).toContainEqual({ lightMode: true });
    expect(services.updateMe).toHaveBeenCalledWith({ light_mode: true });
    expect(screen.getByTitle('Switch to Dark Mode')).toBeTruthy();
    fireEvent.click(screen.getByTitle('Switch to Dark Mode'));
    expect(document.documentElement.classList.contains('light-mode')).toBe(false);
  });

  it('"Sign Out" asks first and signs out only when confirmed', async () => {
    const { services } = fakeFrameServices(member);
    renderFrame(services);
    fireEvent.click(await screen.findByLabelText('Open menu'));
    fireEvent.click(within(screen.getByRole('navigation', { name: 'Menu' })).getByText('Sign Out'));
    expect(screen.getByText('Are you sure you want to sign out?')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(services.logout).not.toHaveBeenCalled();
    fireEvent.click(screen.getByLabelText('Open menu'));
    fireEvent.click(within(screen.getByRole('navigation', { name: 'Menu' })).getByText('Sign Out'));
    fireEvent.click(within(screen.getByRole('alertdialog')).getByRole('button', { name: 'Sign Out' }));
    expect(services.logout).toHaveBeenCalled();
  });

  it('the member footer opens the product site\'s support page', async () => {
    const { services } = fakeFrameServices(member);
    renderFrame(services);
    fireEvent.click(await screen.findByRole('button', { name: 'Support' }));
    expect(services.openExternal).toHaveBeenCalledWith('https://tourvane.example/support.html');
  });

  it('draws the avatar from private storage through the stored-image component', async () => {
    renderFrame(fakeFrameServices({ ...member, profile_image_url: privatePicture('avatars/u1.png') }).services);
    const avatar = await screen.findByTestId('avatar-image', {}, { timeout: 15000 });
    expect(avatar.getAttribute('src')).toMatch(/^data:image\/png;base64,/);
    expect(downloadedPictures).toEqual(['avatars/u1.png']);
  }, 20000);
});

describe('on a phone', () => {
  const IPHONE = 'Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.0 Mobile/15E148 Safari/604.1';
  function touch(type: string, x: number, y: number) {
    const event = new Event(type, { bubbles: true, cancelable: true });
    const point = [{ clientX: x, clientY: y }];
    Object.defineProperty(event, 'touches', { value: type === 'touchend' ? [] : point });
    Object.defineProperty(event, 'changedTouches', { value: point });
    act(() => void window.dispatchEvent(event));
  }
  function gesture(from: [number, number], to: [number, number]) {
    touch('touchstart', ...from);
    touch('touchmove', (from[0] + to[0]) / 2, (from[1] + to[1]) / 2);
    touch('touchmove', ...to);
    touch('touchend', ...to);
  }
  beforeEach(() => vi.spyOn(navigator, 'userAgent', 'get').mockReturnValue(IPHONE));

  it('a swipe from the left edge goes back; one starting further in, or drifting, does not', async () => {
    const router = renderFrame(fakeFrameServices(member).services, '/');
    await screen.findByRole('navigation', { name: 'Main' });
    await act(() => router.navigate('/privacy'));
    gesture([40, 300], [200, 310]);
    gesture([10, 300], [200, 420]);
    expect(router.state.location.pathname).toBe('/privacy');
    gesture([10, 300], [120, 320]);
    await waitFor(() => expect(router.state.location.pathname).toBe('/'));
  });

  it('pulling down from the top past the trigger runs the full synchronisation, with its indicator', async () => {
    let finish: (done: boolean) => void = () => undefined;
    const { services } = fakeFrameServices(member, { syncAllUserData: vi.fn(() => new Promise<boolean>((resolve) => (finish = resolve))) });
    renderFrame(services);
    await screen.findByRole('navigation', { name: 'Main' });
    await waitFor(() => expect(services.syncAllUserData).toHaveBeenCalledTimes(1)); // the frame's own, on opening
    // 150 px of travel draws 75 px: not enough.
    touch('touchstart', 200, 100);
    touch('touchmove', 200, 250);
    expect(screen.getByTestId('pull-refresh-indicator').style.height).toBe('75px');
    touch('touchend', 200, 250);
    expect(screen.queryByTestId('pull-refresh-indicator')).toBeNull();
    expect(services.syncAllUserData).toHaveBeenCalledTimes(1);
    // 400 px draws the most, 120 px, and lets go into a refresh.
    touch('touchstart', 200, 100);
    touch('touchmove', 200, 500);
    expect(screen.getByTestId('pull-refresh-indicator').style.height).toBe('120px');
    touch('touchend', 200, 500);
    expect(services.syncAllUserData).toHaveBeenCalledTimes(2);
    expect(services.syncAllUserData).toHaveBeenLastCalledWith('u1');
    expect(screen.getByRole('status', { name: 'Refreshing' })).toBeTruthy();
    await act(async () => finish(true));
    expect(screen.queryByTestId('pull-refresh-indicator')).toBeNull();
  });

  it('no gesture is listened to on a computer', async () => {
    vi.spyOn(navigator, 'userAgent', 'get').mockReturnValue('Mozilla/5.0 (X11; Linux x86_64) Chrome/120');
    const { services } = fakeFrameServices(member);
    renderFrame(services);
    await screen.findByRole('navigation', { name: 'Main' });
    await waitFor(() => expect(services.syncAllUserData).toHaveBeenCalledTimes(1));
    touch('touchstart', 200, 100);
    touch('touchmove', 200, 500);
    touch('touchend', 200, 500);
    expect(screen.queryByTestId('pull-refresh-indicator')).toBeNull();
    expect(services.syncAllUserData).toHaveBeenCalledTimes(1);
  });
});
