import { createContext, useContext, useEffect, useState } from 'react';
import type { FrameServices } from './frameTypes';

/** Tests provide their own services here; the app loads the real wiring on first use. */
export const FrameServicesContext = createContext<FrameServices | null>(null);

let realServices: Promise<FrameServices> | null = null;

function loadRealServices(): Promise<FrameServices> {
  realServices ??= import('./frameWiring').then((module) => module.frameServices);
  return realServices;
}

/** The frame's services, or null while the real wiring is still loading. */
export function useFrameServices(): FrameServices | null {
  const provided = useContext(FrameServicesContext);
  const [loaded, setLoaded] = useState<FrameServices | null>(null);
  useEffect(() => {
    if (provided) return;
    let active = true;
    void loadRealServices().then((services) => {
      if (active) setLoaded(services);
    });
    return () => {
      active = false;
    };
  }, [provided]);
  return provided ?? loaded;
}
