// Checking the signed-in user's password again without touching the page's session: a client of its own
// keeps no session, refreshes nothing and sends no sign-in events; the session the check opened is ended
// at once (only that one: the page's session stays valid).
// A client of its own on purpose (see above): the page's client, and the port over it, hold the page's session.
// eslint-disable-next-line no-restricted-imports
import { createClient } from '@supabase/supabase-js';

export async function passwordSignsIn(
  backend: { url: string; publicKey: string; fetch?: typeof fetch },
  email: string,
  password: string,
): Promise<boolean> {
  const checker = createClient(backend.url, backend.publicKey, {
    global: backend.fetch ? { fetch: backend.fetch } : {},
    auth: { persistSession: false, autoRefreshToken: false, detectSessionInUrl: false, storageKey: 'tourvane-password-check' },
  });
  const { data, error } = await checker.auth.signInWithPassword({ email, password });
  if (error || !data.session) return false;
  const { error: signOutError } = await checker.auth.signOut({ scope: 'local' });
  if (signOutError) console.warn('[ArtistManagement] Could not end the check session:', signOutError.message);
  return true;
}
