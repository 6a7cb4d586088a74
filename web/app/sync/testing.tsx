// Shared set-up of the synchronisation screens' tests: the providers the layout gives them and quiet ports.
import { render } from '@testing-library/react';
import type { ReactElement } from 'react';
import { vi } from 'vitest';
import { ConfirmProvider } from '../../foundation/confirm/ConfirmProvider';
import { Toaster } from '../../foundation/ui/toaster';
import { configureSyncScreenPorts, resetSyncScreenPorts } from './screenPorts';

// jsdom has no media queries; the toaster asks one for the system theme.
if (typeof window !== 'undefined' && !window.matchMedia) {
  window.matchMedia = (query: string) =>
    ({
      matches: false,
      media: query,
      onchange: null,
      addEventListener: () => undefined,
      removeEventListener: () => undefined,
      addListener: () => undefined,
      removeListener: () => undefined,
      dispatchEvent: () => false,
    }) as MediaQueryList;
}

export interface ScreenPortsDouble {
  reachable: boolean;
  messages: string[];
  copied: string[];
  checkReachable: ReturnType<typeof vi.fn>;
}

/** Replaces the ports with recorders: reachability from `reachable`, messages and copies kept in lists. */
export function fakeScreenPorts(): ScreenPortsDouble {
  resetSyncScreenPorts();
  const double: ScreenPortsDouble = {
    reachable: true,
    messages: [],
    copied: [],
    checkReachable: vi.fn(async () => double.reachable),
  };
  configureSyncScreenPorts({
    checkReachable: double.checkReachable as () => Promise<boolean>,
    lastReachability: () => double.reachable,
    showMessage: (text) => double.messages.push(text),
    copyText: async (text) => {
      double.copied.push(text);
      return true;
    },
    supportEmail: () => 'support@example.test',
  });
  return double;
}

export function renderWithProviders(element: ReactElement) {
  return render(
    <ConfirmProvider>
      {element}
      <Toaster />
    </ConfirmProvider>,
  );
}
