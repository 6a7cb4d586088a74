import { storedImageReference } from './StoredImage';
import type { FrameUser } from './frameTypes';

export function displayName(user: FrameUser): string {
  return typeof user.full_name === 'string' && user.full_name.trim() ? user.full_name : (user.email ?? '');
}

export function roleLabel(user: FrameUser): string {
  return typeof user.role === 'string' && user.role ? user.role : 'user';
}

/** The profile picture's stored reference, if any (the user icon shows while it is missing or unresolved). */
export function profileImageUrl(user: FrameUser): string | null {
  return storedImageReference(user.profile_image_url);
}
