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

/** A stored list: an array, or JSON text of one; anything else is empty. */
function storedList(value: unknown): unknown[] {
  let list = value;
  if (typeof value === 'string') {
    try {
      list = JSON.parse(value);
    } catch {
      return [];
    }
  }
  return Array.isArray(list) ? list : [];
}

/** A stored value as a list of attachments: an array, or JSON text of one; anything else none. */
export function attachmentList(value: unknown): AdvanceAttachment[] {
  return storedList(value).filter((a): a is AdvanceAttachment => typeof a === 'object' && a !== null && 'url' in a);
}

/** A file a received message names but the backend did not keep (too large, or never handed over). */
export interface NotKeptFile {
  filename: string;
  size?: number;
  reason: string;
}

/** The files of a stored attachment value that were not kept: named, with their size when known. */
export function notKeptFiles(value: unknown): NotKeptFile[] {
  return storedList(value).flatMap((item) => {
    if (typeof item !== 'object' || item === null) return [];
    const { filename, size, not_kept: reason } = item as Record<string, unknown>;
    if (typeof reason !== 'string' || reason === '') return [];
    return [{ filename: typeof filename === 'string' && filename !== '' ? filename : 'Attachment', reason, ...(typeof size === 'number' ? { size } : {}) }];
  });
}
