import { linkifyAddresses } from './linkifyAddresses';
import { sanitiseRichText } from './sanitiseRichText';

/** What a stored note becomes on a page: bare addresses linked, then cleaned with the display allow-list. */
export function richTextForDisplay(content: unknown): string {
  const text = content === null || content === undefined ? '' : String(content);
  if (text === '') return '';
  return sanitiseRichText(linkifyAddresses(text));
}
