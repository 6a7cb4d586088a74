// The signed-in user as the people pages read it; a failure sends the visitor to the landing page.
import { useEffect, useState } from 'react';
import { navigateToPage } from '../app/navigation/navigateToPage';
import { auth, type AuthUser } from '../app/wiring/auth';

export interface PageUser extends AuthUser {
  email?: string | null;
  full_name?: string | null;
  role?: string | null;
  status?: string | null;
}

export function displayName(user: { full_name?: string | null; email?: string | null }): string {
  return user.full_name?.trim() || user.email || '';
}

export function useCurrentUser(): { user: PageUser | null; reload: () => Promise<void> } {
  const [user, setUser] = useState<PageUser | null>(null);
  const reload = async () => {
    try {
      setUser((await auth.me()) as PageUser);
    } catch {
      navigateToPage('Landing');
    }
  };
  useEffect(() => {
    void reload();
  }, []);
  return { user, reload };
}
