import { createClient } from '@supabase/supabase-js';
import { describe, expect, it } from 'vitest';
import { createConfirmedAccount, newTestAccount, useLocalBackend } from '../../store/testing/localBackend';
import { passwordSignsIn } from './passwordCheck';

describe('checking the password again', () => {
  it('answers whether the password signs in, and leaves the signed-in session working', async () => {
    const backend = await useLocalBackend();
    const account = newTestAccount('password-check');
    await createConfirmedAccount(backend, account.email, account.password);
    const page = createClient(backend.url, backend.publicKey, { auth: { persistSession: false, autoRefreshToken: false } });
    const signedIn = await page.auth.signInWithPassword({ email: account.email, password: account.password });
    expect(signedIn.error).toBeNull();

    expect(await passwordSignsIn(backend, account.email, 'not-the-password')).toBe(false);
    expect(await passwordSignsIn(backend, account.email.toUpperCase(), account.password)).toBe(true);

    // The page's own session is neither replaced nor ended by the check.
    const user = await page.auth.getUser();
    expect(user.error).toBeNull();
    expect(user.data.user?.email).toBe(account.email.toLowerCase());
    const refreshed = await page.auth.refreshSession();
    expect(refreshed.error).toBeNull();
  }, 60_000);
});
