// Deleting another user's account (administrators only; the backend function checks the caller).
import { invalidatePermissionCache } from './caches';
import { permissionDeps } from './dependencies';

function field(body: unknown, name: string): string | null {
  if (!body || typeof body !== 'object') return null;
  const value = (body as Record<string, unknown>)[name];
  return typeof value === 'string' && value ? value : null;
}

export async function adminDeleteUser(targetUserId: string): Promise<{ success: true }> {
  const deps = permissionDeps();
  const token = await deps.accessToken();
  if (!token) throw new Error('Not authenticated');
  const reply = await deps.postFunction('admin-delete-user', token, { targetUserId });
  if (!reply.ok) throw new Error(field(reply.body, 'error') ?? field(reply.body, 'details') ?? 'HTTP ' + reply.status);
  const error = field(reply.body, 'error');
  if (error) throw new Error(error);
  invalidatePermissionCache();
  return { success: true };
}
