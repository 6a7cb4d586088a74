import { useEffect, useState } from 'react';
import { navigateToPage } from '../navigation/navigateToPage';
import { auth } from '../wiring/auth';
import { canAccessModule, canReachNetwork } from '../wiring/permissions';
import { startModuleGate, type ModuleGateServices } from './moduleGate';

const services: ModuleGateServices = { canReachNetwork, me: () => auth.me(), canAccessModule, navigateToPage };

export interface ModuleGateState {
  /** true: show the page; false: refused (the page is leaving for the home page); null: not decided yet. */
  allowed: boolean | null;
  /** True exactly while `allowed` is null. */
  loading: boolean;
}

/**
 * The guard of a module page: `moduleKey` is the page's module, `tourId` the tour it shows (without
 * one nothing is checked and `allowed` stays null). See moduleGate.ts for the rule.
 */
export function useModuleGate(moduleKey: string, tourId: string | null | undefined): ModuleGateState {
  const key = moduleKey + '\u0000' + (tourId ?? '');
  const [verdict, setVerdict] = useState<{ key: string; allowed: boolean } | null>(null);

  useEffect(() => startModuleGate(moduleKey, tourId, services, (allowed) => setVerdict({ key, allowed })), [key, moduleKey, tourId]);

  // A verdict for other arguments is no verdict for these.
  const allowed = verdict && verdict.key === key ? verdict.allowed : null;
  return { allowed, loading: allowed === null };
}
