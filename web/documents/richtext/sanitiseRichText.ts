// Rich text comes from other users' records, so it is cleaned before it reaches a page or the editor.
// Two allow-lists share one set of rules: the display keeps structure and the editor's size and alignment
// classes; the editor additionally keeps the background colour it writes as an inline style, so that
// re-editing a note does not lose it.
import createDOMPurify, { type Config, type DOMPurify } from 'dompurify';

export const DISPLAY_TAGS = ['p', 'br', 'strong', 'em', 'u', 'a', 'ul', 'ol', 'li', 'h1', 'h2', 'h3', 'span', 'div'];
export const DISPLAY_ATTRIBUTES = ['href', 'target', 'rel', 'class'];

/** Links may only lead to the web, to mail or to a phone; anything else loses its address. */
const ALLOWED_LINK = /^(?:https?|mailto|tel):/i;
/** Only the editor's own classes survive: arbitrary page classes could restyle a note over the page. */
const EDITOR_CLASS = /^ql-[a-z0-9-]+$/;
/** A background colour as the editor writes it: a hex, rgb() or named colour, nothing that loads or runs. */
const BACKGROUND_COLOUR = /^\s*background-color\s*:\s*(#[0-9a-f]{3,8}|rgba?\(\s*[\d.\s,%]+\)|[a-z]+)\s*;?\s*$/i;

type Purifier = DOMPurify;

function keepEditorClasses(element: Element): void {
  const classes = element.getAttribute('class');
  if (classes === null) return;
  const kept = classes.split(/\s+/).filter((name) => EDITOR_CLASS.test(name));
  if (kept.length > 0) element.setAttribute('class', kept.join(' '));
  else element.removeAttribute('class');
}

function keepOnlyBackgroundColour(element: Element): void {
  const style = element.getAttribute('style');
  if (style === null) return;
  const declarations = style.split(';').filter((part) => part.trim() !== '');
  const kept = declarations.filter((part) => BACKGROUND_COLOUR.test(part)).map((part) => part.trim());
  if (kept.length > 0) element.setAttribute('style', kept.join('; '));
  else element.removeAttribute('style');
}

function secureLink(element: Element): void {
  if (element.tagName !== 'A') return;
  const href = element.getAttribute('href');
  if (href !== null && !ALLOWED_LINK.test(href.trim())) element.removeAttribute('href');
  // A page opened in a new window must not be able to reach back into this one.
  if (element.hasAttribute('target')) {
    element.setAttribute('target', '_blank');
    element.setAttribute('rel', 'noopener noreferrer');
  }
}

function createPurifier(keepStyle: boolean): Purifier | undefined {
  if (typeof window === 'undefined') return undefined;
  // An instance of our own, so our hooks never change how other modules' DOMPurify behaves.
  const purifier = createDOMPurify(window);
  purifier.addHook('afterSanitizeAttributes', (node) => {
    if (!(node instanceof window.Element)) return;
    keepEditorClasses(node);
    if (keepStyle) keepOnlyBackgroundColour(node);
    secureLink(node);
  });
  return purifier;
}

const BASE_CONFIG: Config = {
  ALLOWED_TAGS: DISPLAY_TAGS,
  ALLOWED_ATTR: DISPLAY_ATTRIBUTES,
  ALLOW_DATA_ATTR: false,
  ALLOW_ARIA_ATTR: false,
  ALLOWED_URI_REGEXP: ALLOWED_LINK,
  // Plain-word attributes: without this DOMPurify would hold their values to the link rule above.
  ADD_URI_SAFE_ATTR: ['target', 'rel'],
  RETURN_TRUSTED_TYPE: false,
};

const EDITOR_CONFIG: Config = { ...BASE_CONFIG, ALLOWED_ATTR: [...DISPLAY_ATTRIBUTES, 'style'] };

let displayPurifier: Purifier | undefined;
let editorPurifier: Purifier | undefined;

function sanitiseWith(purifier: Purifier | undefined, html: string, config: Config): string {
  // Without a DOM nothing can be parsed safely: hand back the markup as inert text.
  if (!purifier) return html.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
  return String(purifier.sanitize(html, config));
}

/** Cleans rich text for display: the display allow-list, editor classes only, safe links. */
export function sanitiseRichText(html: string): string {
  displayPurifier ??= createPurifier(false);
  return sanitiseWith(displayPurifier, html, BASE_CONFIG);
}

/** Cleans stored rich text before the editor loads it: as for display, plus the editor's background colour. */
export function sanitiseEditorHtml(html: string): string {
  editorPurifier ??= createPurifier(true);
  return sanitiseWith(editorPurifier, html, EDITOR_CONFIG);
}
