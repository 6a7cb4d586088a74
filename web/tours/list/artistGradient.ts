// The background of an artist's initial on its tour grid: one of the six tile gradients, chosen by a
// 32-bit hash of the name (h = h × 31 + code unit, wrapped to a signed 32-bit integer each step).
import { TILE_GRADIENTS } from '../../foundation/ui/tileGradient';

export function artistNameHash(name: string | null | undefined): number {
  let hash = 0;
  const text = name ?? '';
  for (let index = 0; index < text.length; index++) hash = (Math.imul(hash, 31) + text.charCodeAt(index)) | 0;
  return hash;
}

export function artistGradient(name: string | null | undefined): string {
  return TILE_GRADIENTS[Math.abs(artistNameHash(name)) % TILE_GRADIENTS.length];
}
