// Offline credentials: after every online sign-in a salted hash of the password is kept in the local
// store, so that the same user can sign in again when the backend cannot be reached.
import { storeWithTable } from './dependencies';
import { OFFLINE_CREDENTIALS } from './localStore';
import { hashPassword, newSalt, sameDigest } from './passwordHash';

export interface OfflineCredentialRow {
  email: string;
  passwordHash: string;
  salt: string;
  userId: string;
  createdAt: string;
  lastUsedAt: string;
  [field: string]: unknown;
}

function normaliseEmail(email: string): string {
  return email.trim().toLowerCase();
}

export async function storeOfflineCredentials(email: string, password: string, userId: string): Promise<void> {
  try {
    const store = await storeWithTable(OFFLINE_CREDENTIALS, '[Auth] _offline_credentials table not found in database schema');
    if (!store) return;
    const salt = newSalt();
    const now = new Date().toISOString();
    const row: OfflineCredentialRow = {
      email: normaliseEmail(email),
      passwordHash: await hashPassword(password, salt),
      salt,
      userId,
      createdAt: now,
      lastUsedAt: now,
    };
    await store.put(OFFLINE_CREDENTIALS, row);
    const stored = await store.get(OFFLINE_CREDENTIALS, row.email);
    if (stored) console.log('[Auth] Offline credentials stored');
    else console.warn('[Auth] Offline credentials could not be read back after storing');
  } catch (error) {
    console.error('[Auth] Failed to store offline credentials:', error);
  }
}

export async function validateOfflineCredentials(
  email: string,
  password: string,
): Promise<{ userId: string; email: string } | null> {
  try {
    const store = await storeWithTable(OFFLINE_CREDENTIALS, '[Auth] _offline_credentials table not found in database schema');
    if (!store) return null;
    const key = normaliseEmail(email);
    const row = (await store.get(OFFLINE_CREDENTIALS, key)) as OfflineCredentialRow | null;
    if (!row) {
      // The address is not secret to the person typing it, but keep it out of shared logs.
      console.log('[Auth] No offline credentials found for:', key.replace(/^(.).*@/, '$1…@'));
      return null;
    }
    const candidate = await hashPassword(password, row.salt);
    if (!sameDigest(candidate, row.passwordHash)) return null;
    await store.put(OFFLINE_CREDENTIALS, { ...row, lastUsedAt: new Date().toISOString() });
    return { userId: row.userId, email: row.email };
  } catch (error) {
    console.error('[Auth] Offline credential check failed:', error);
    return null;
  }
}
