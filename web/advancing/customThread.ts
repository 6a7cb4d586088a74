// A custom thread's category and addresses, as the "New thread" dialog makes them.

const MAX_SLUG = 40;

/** "Band Logistics!!" → "custom_band_logistics"; a name of punctuation only → "custom_thread". */
export function customCategory(title: string): string {
  const slug = title
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, '_')
    .replace(/^_+|_+$/g, '')
    .slice(0, MAX_SLUG);
  return 'custom_' + (slug || 'thread');
}

const ADDRESS = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

/** The valid addresses of a list split at commas, semicolons and line breaks. */
export function threadAddresses(text: string): string[] {
  return text
    .split(/[,;\n\r]/)
    .map((part) => part.trim())
    .filter((part) => part !== '' && ADDRESS.test(part));
}
