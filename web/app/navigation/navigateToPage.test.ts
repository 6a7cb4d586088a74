import { afterEach, describe, expect, it, vi } from 'vitest';
import ipcNames from '../../../context/ipc-names.json';
import { navigateToPage, registerPageRouter } from './navigateToPage';

const bridgeKey = ipcNames.internalsObject;

afterEach(() => {
  delete (window as unknown as Record<string, unknown>)[bridgeKey];
  window.location.hash = '';
});

function insideDesktop() {
  (window as unknown as Record<string, unknown>)[bridgeKey] = { invoke: async () => null, transformCallback: () => 0, convertFileSrc: (p: string) => p };
}

describe('navigateToPage', () => {
  it('moves inside the router in a browser too, so nothing is loaded again', () => {
    const router = { navigate: vi.fn() };
    const release = registerPageRouter(router);
    navigateToPage('Index');
    release();
    expect(router.navigate).toHaveBeenCalledWith('/');
  });

  it('moves inside the router and leaves the document where it is', () => {
    insideDesktop();
    const router = { navigate: vi.fn() };
    const release = registerPageRouter(router);
    const before = window.location.pathname;
    navigateToPage('Landing');
    release();
    expect(router.navigate).toHaveBeenCalledWith('/landing');
    expect(window.location.pathname).toBe(before);
  });

  it('changes only the hash while no router is registered', () => {
    insideDesktop();
    const before = window.location.pathname;
    navigateToPage('TourDashboard');
    expect(window.location.hash).toBe('#/tour-dashboard');
    expect(window.location.pathname).toBe(before);
  });

  it('a released router is no longer used', () => {
    insideDesktop();
    const router = { navigate: vi.fn() };
    registerPageRouter(router)();
    navigateToPage('Index');
    expect(router.navigate).not.toHaveBeenCalled();
    expect(window.location.hash).toBe('#/');
  });
});
