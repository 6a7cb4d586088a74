// A custom thread's category: "custom_" and a slug of its title.

/** "Band Logistics!!" → "custom_band_logistics". */
export function customCategory(title: string): string {
  const slug = title
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, '_')
    .replace(/^_+|_+$/g, '');
  return 'custom_' + slug;
}
