import type { FrameUser } from './frameTypes';

export function displayName(user: FrameUser): string {
  return typeof user.full_name === 'string' && user.full_name.trim() ? user.full_name : (user.email ?? '');
}

export function roleLabel(user: FrameUser): string {
  return typeof user.role === 'string' && user.role ? user.role : 'user';
}

/** Only web addresses are drawn as images; anything else falls back to the user icon. */
export function profileImageUrl(user: FrameUser): string | null {
  const url = user.profile_image_url;
  return typeof url === 'string' && /^https?:\/\//i.test(url) ? url : null;
}
