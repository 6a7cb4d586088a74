// Attachments of advance forms and messages: files the form uploaded and links a promoter pasted.

export interface AdvanceAttachment {
  url: string;
  filename: string;
  size?: number;
  source?: 'link';
  [extra: string]: unknown;
}

/** An address shown as a link only when it is http(s); anything else is text. */
export function safeLink(url: unknown): string | null {
  if (typeof url !== 'string') return null;
  try {
    const parsed = new URL(url);
    return parsed.protocol === 'http:' || parsed.protocol === 'https:' ? parsed.href : null;
  } catch {
    return null;
  }
}

/** A pasted link as an attachment, or null when it does not parse. */
export function linkAttachment(text: string): AdvanceAttachment | null {
  const trimmed = text.trim();
  if (trimmed === '') return null;
  const withScheme = /^https?:\/\//i.test(trimmed) ? trimmed : 'https://' + trimmed;
  let parsed: URL;
  try {
    parsed = new URL(withScheme);
  } catch {
    return null;
  }
  if (!parsed.hostname.includes('.')) return null;
  let name = parsed.host + (parsed.pathname !== '/' ? parsed.pathname : '');
  if (name.length > 60) name = name.slice(0, 57) + '…';
  return { url: withScheme, filename: name, source: 'link' };
}

/** "1.5 MB" from 1 MiB on, else rounded KiB, at least 1. */
export function sizeLabel(bytes: number): string {
  if (bytes >= 1024 * 1024) return (bytes / (1024 * 1024)).toFixed(1) + ' MB';
  return Math.max(1, Math.round(bytes / 1024)) + ' KB';
}

/** A stored value as a list of attachments: an array, or JSON text of one; anything else none. */
export function attachmentList(value: unknown): AdvanceAttachment[] {
  let list = value;
  if (typeof value === 'string') {
    try {
      list = JSON.parse(value);
    } catch {
      return [];
    }
  }
  return Array.isArray(list) ? list.filter((a): a is AdvanceAttachment => typeof a === 'object' && a !== null && 'url' in a) : [];
}
