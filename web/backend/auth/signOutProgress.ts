// Whether this run is signing out. Sign-out ends by loading the landing page afresh (so nothing of the signed-out
// account stays in memory); until then no sign-in form may be offered, or what the user types into it would
// be lost with the load.
let signingOut = false;
const listeners = new Set<() => void>();

export function signOutInProgress(): boolean {
  return signingOut;
}

export function noteSigningOut(active: boolean): void {
  if (signingOut === active) return;
  signingOut = active;
  for (const listener of listeners) listener();
}

export function subscribeSignOutProgress(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}
