// Whether an address is worth keeping in the image cache: picture file endings, or a storage service's image
// route or render option, anywhere in it.
const IMAGE_MARKERS = ['.jpg', '.jpeg', '.png', '.gif', '.webp', '.svg', '/image/', 'render=image'];

export function looksLikeImage(address: string | null | undefined): boolean {
  if (!address) return false;
  const lowered = address.toLowerCase();
  return IMAGE_MARKERS.some((marker) => lowered.includes(marker));
}
