import { sanitiseEditorHtml } from './sanitiseRichText';

/** Where a change in the editor came from, as Quill reports it. */
export type EditorChangeSource = 'user' | 'api' | 'silent';

/** The HTML the editor loads: a missing value edits as empty text; stored markup is cleaned first. */
export function editorInput(value: string | null | undefined, lastEmitted: string | null): string {
  const text = value ?? '';
  // What the editor itself just produced goes back unchanged, or the caret would jump on every key.
  if (text === lastEmitted) return text;
  return sanitiseEditorHtml(text);
}

/**
 * The value to hand to `onChange` for an editor change, or null when nothing should be reported.
 * Only the user's own edits count: loading a value into the editor must not mark a form as changed.
 * An editor holding no text (Quill's empty paragraph) stores as an empty string.
 */
export function editorOutput(html: string, plainText: string, source: EditorChangeSource): string | null {
  if (source !== 'user') return null;
  if (plainText.trim() === '' && !/<(?:img|iframe|video)\b/i.test(html)) return '';
  return html;
}
