import { useEffect, useState } from 'react';
import { deviceReportsOnline } from '../../backend/forceOffline';
import { syncScreenPorts } from './screenPorts';

export const REACHABILITY_POLL_MS = 15000;

/**
 * Whether the backend answers, as the header pill shows it: the last verdict at first (the platform's flag
 * before any), asked again at mount, every 15 s and on every "online" event; "offline" is believed at once.
 */
export function useBackendReachable(): boolean {
  const [reachable, setReachable] = useState(() => syncScreenPorts().lastReachability() ?? deviceReportsOnline());

  useEffect(() => {
    let active = true;
    const ask = () => {
      syncScreenPorts()
        .checkReachable()
        .then((answer) => {
          if (active) setReachable(answer);
        })
        .catch(() => undefined);
    };
    const onOffline = () => setReachable(false);
    ask();
    const timer = setInterval(ask, REACHABILITY_POLL_MS);
    window.addEventListener('online', ask);
    window.addEventListener('offline', onOffline);
    return () => {
      active = false;
      clearInterval(timer);
      window.removeEventListener('online', ask);
      window.removeEventListener('offline', onOffline);
    };
  }, []);

  return reachable;
}
