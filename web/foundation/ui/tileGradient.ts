// The background of an artist tile without a logo. It depends only on the name, so an artist keeps its
// colours from one start to the next and on every device (the artist management page uses it too).

export const TILE_GRADIENTS = [
  'linear-gradient(135deg, #a78bfa 0%, #ec4899 100%)',
  'linear-gradient(135deg, #34d399 0%, #06b6d4 100%)',
  'linear-gradient(135deg, #f59e0b 0%, #ef4444 100%)',
  'linear-gradient(135deg, #60a5fa 0%, #8b5cf6 100%)',
  'linear-gradient(135deg, #fbbf24 0%, #f97316 100%)',
  'linear-gradient(135deg, #14b8a6 0%, #6366f1 100%)',
] as const;

/** h ← wrap32(h × 32) − h + c over the UTF-16 code units; only the multiplication wraps. */
export function nameHash(name: string | null | undefined): number {
  let hash = 0;
  const text = name ?? '';
  for (let index = 0; index < text.length; index++) hash = ((hash * 32) | 0) - hash + text.charCodeAt(index);
  return hash;
}

export function tileGradient(name: string | null | undefined): string {
  return TILE_GRADIENTS[Math.abs(nameHash(name)) % TILE_GRADIENTS.length];
}

export function tileInitial(name: string | null | undefined): string {
  const trimmed = (name ?? '').trim();
  return trimmed ? trimmed[0].toUpperCase() : '?';
}
