// Who is asking: online the backend's current user, else the stored session's user, else sign-in's
// current user, else nobody.
import { online, permissionDeps } from './dependencies';
import type { Account } from './types';

function usable(account: Account | null | undefined): Account | null {
  return account && typeof account.id === 'string' && account.id ? account : null;
}

async function attempt(read: () => Promise<Account | null>): Promise<Account | null> {
  try {
    return usable(await read());
  } catch {
    return null;
  }
}

export async function currentAccount(): Promise<Account | null> {
  const deps = permissionDeps();
  if (online()) {
    const live = await attempt(deps.backendUser);
    if (live) return live;
  }
  return (await attempt(deps.sessionUser)) ?? (await attempt(deps.me));
}
