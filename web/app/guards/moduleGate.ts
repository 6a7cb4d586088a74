// The decision of a module page's guard, apart from React: may the page show, or does it leave for
// the home page? The backend's row rules protect the data either way, so the guard never keeps a
// page behind a spinner for longer than the fail-safe and lets everything through offline.

export const MODULE_GATE_FAILSAFE_MS = 3000;

export interface ModuleGateServices {
  canReachNetwork(): boolean;
  me(): Promise<{ id: string }>;
  canAccessModule(userId: string, tourId: string, moduleKey: string): Promise<boolean>;
  navigateToPage(pageName: string): void;
}

/**
 * Starts the check for `moduleKey` of `tourId`; `decide` receives the verdict (true: show the page).
 * Answers the cancel function: afterwards no verdict is delivered and the fail-safe is off.
 */
export function startModuleGate(
  moduleKey: string,
  tourId: string | null | undefined,
  services: ModuleGateServices,
  decide: (allowed: boolean) => void,
): () => void {
  if (!tourId) return () => undefined;
  let cancelled = false;
  let failsafe: ReturnType<typeof setTimeout> | null = setTimeout(() => {
    failsafe = null;
    if (cancelled) return;
    console.warn('[ModuleGate] Failsafe: force-allowing ' + moduleKey + ' after 3s spinner');
    decide(true);
  }, MODULE_GATE_FAILSAFE_MS);
  const stopFailsafe = () => {
    if (failsafe !== null) clearTimeout(failsafe);
    failsafe = null;
  };

  void (async () => {
    try {
      console.info('[ModuleGate] Checking access to ' + moduleKey + ' for tour ' + tourId);
      const user = await services.me();
      if (cancelled) return;
      if (!services.canReachNetwork()) {
        console.info('[ModuleGate] Offline — bypassing canAccessModule (RLS enforces on data)');
        stopFailsafe();
        decide(true);
        return;
      }
      const allowed = await services.canAccessModule(user.id, tourId, moduleKey);
      if (cancelled) return;
      stopFailsafe();
      if (!allowed) {
        decide(false);
        services.navigateToPage('Index');
        return;
      }
      console.info('[ModuleGate] Access granted to ' + moduleKey);
      decide(true);
    } catch (error) {
      if (cancelled) return;
      console.warn('[ModuleGate] Error checking access:', error);
      stopFailsafe();
      if (!services.canReachNetwork()) {
        console.info('[ModuleGate] Offline after error — allowing');
        decide(true);
      } else {
        decide(false);
      }
    }
  })();

  return () => {
    cancelled = true;
    stopFailsafe();
  };
}
