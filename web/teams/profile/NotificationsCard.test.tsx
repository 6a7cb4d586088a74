// The profile's "Notifications" card: drawn only inside the native mobile shell; its switches keep the
// foreground-banner preference of this device and the profile's morning digest.
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ConfirmProvider } from '../../foundation/confirm/ConfirmProvider';
import { installMobileShell } from '../../backend/push/testing/fakeMobileShell';
import { getForegroundToastsEnabled } from '../../backend/push/pushNotifications';
import { NotificationsCard } from './NotificationsCard';

const profileUser = vi.hoisted(() => ({ id: 'u1', email: 'jane@example.com', full_name: 'Jane Doe', role: 'user', morning_digest_enabled: false }));
vi.mock('../currentUser', () => ({
  useCurrentUser: () => ({ user: profileUser, reload: async () => {} }),
  displayName: (user: { full_name?: string }) => user.full_name ?? '',
}));
vi.mock('../../app/wiring/appClient', () => ({ appClient: {} }));
vi.mock('../../app/wiring/auth', () => ({ auth: { me: async () => profileUser } }));
vi.mock('./mail/EmailConnectionCard', () => ({ EmailConnectionCard: () => <div>Mail connection</div> }));
vi.mock('./morningDigest', () => ({ saveMorningDigest: vi.fn() }));

let removeShell = () => {};

afterEach(() => {
  cleanup();
  removeShell();
  removeShell = () => {};
  window.localStorage.clear();
  vi.restoreAllMocks();
});

async function renderProfile() {
  const { default: Profile } = await import('./Profile');
  render(<ConfirmProvider><Profile /></ConfirmProvider>);
  await screen.findByText('Account Information');
}

describe('the Notifications card on the profile page', () => {
  it.each([
    ['inside the mobile shell', true],
    ['on the desktop or in a browser', false],
  ])('%s: drawn %s', async (_where, mobile) => {
    if (mobile) removeShell = installMobileShell('ios', {});
    await renderProfile();
    expect(screen.queryByText('Notifications') !== null).toBe(mobile);
    expect(screen.queryByText('Morning-of-show digest') !== null).toBe(mobile);
    if (mobile) expect((screen.getByRole('switch', { name: 'Morning-of-show digest' }) as HTMLInputElement).checked).toBe(false);
    expect(screen.queryByText('Mail connection') !== null).toBe(!mobile);
  });
});

describe('NotificationsCard', () => {
  it('the banner switch reads and writes the device preference, on by default', () => {
    removeShell = installMobileShell('android', {});
    render(<NotificationsCard userId="u1" digestEnabled={undefined} saveDigest={async () => {}} />);
    const banners = screen.getByRole('switch', { name: 'Show notifications while the app is open' }) as HTMLInputElement;
    expect(banners.checked).toBe(true);
    fireEvent.click(banners);
    expect(banners.checked).toBe(false);
    expect(getForegroundToastsEnabled()).toBe(false);
  });

  it('the digest switch writes the profile, is disabled while saving and returns on a failure', async () => {
    removeShell = installMobileShell('ios', {});
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    let finish: (ok: boolean) => void = () => {};
    const saveDigest = vi.fn(() => new Promise<void>((resolve, reject) => { finish = (ok) => (ok ? resolve() : reject(new Error('refused'))); }));
    render(<NotificationsCard userId="u1" digestEnabled={true} saveDigest={saveDigest} />);
    const digest = screen.getByRole('switch', { name: 'Morning-of-show digest' }) as HTMLInputElement;
    fireEvent.click(digest);
    expect(saveDigest).toHaveBeenCalledWith('u1', false);
    expect([digest.checked, digest.disabled]).toEqual([false, true]);
    finish(false);
    await waitFor(() => expect([digest.checked, digest.disabled]).toEqual([true, false]));
    expect(warn).toHaveBeenCalledWith('[profile] morning digest save failed', expect.any(Error));
    fireEvent.click(digest);
    finish(true);
    await waitFor(() => expect([digest.checked, digest.disabled]).toEqual([false, false]));
  });
});
