// Notes often carry a bare web address ("venue.co.uk/parking"); the display turns such text into links.

const STOP = `[^\\s<>"')]`;
const SUFFIXES = [
  'co\\.uk', 'com', 'org', 'net', 'io', 'app', 'dev', 'info', 'gov', 'edu', 'uk', 'de', 'fr', 'es', 'it', 'nl',
  'se', 'no', 'dk', 'fi', 'pl', 'ie', 'be', 'ca', 'us', 'au', 'nz', 'jp', 'cn', 'in', 'mx', 'br', 'ar', 'ch',
  'at', 'cz', 'gr', 'pt', 'ro', 'hu', 'sk', 'lv', 'lt', 'ee', 'is',
];
const ADDRESS = `(?:https?:\\/\\/|www\\.)${STOP}+`;
const HOST = `[a-zA-Z0-9.-]+\\.(?:${SUFFIXES.join('|')})(?:\\/${STOP}*)?`;
// The host part of an e-mail address ("crew@mail.venue.com") is not a web address of its own.
const NOT_IN_EMAIL = '(?<![@\\w.-])';

/** A fresh matcher each call: global expressions carry their position between uses. */
export function bareAddressPattern(): RegExp {
  return new RegExp(`${NOT_IN_EMAIL}\\b(?:${ADDRESS}|${HOST})\\b`, 'g');
}

export function containsBareAddress(text: string): boolean {
  return bareAddressPattern().test(text);
}

/**
 * The address a matched text links to: itself when it names its scheme, else the https form. A host that
 * merely begins with "http" ("httpbin.org") has no scheme and gets one too.
 */
export function linkTarget(match: string): string {
  return /^https?:\/\//i.test(match) ? match : `https://${match}`;
}

const SKIPPED_PARENTS = new Set(['A', 'CODE', 'PRE']);

function insideSkippedElement(node: Node, root: Node): boolean {
  for (let parent = node.parentNode; parent && parent !== root; parent = parent.parentNode) {
    if (SKIPPED_PARENTS.has(parent.nodeName)) return true;
  }
  return false;
}

function linkifyTextNode(text: Text, document: Document): void {
  const value = text.data;
  const pattern = bareAddressPattern();
  const pieces: Node[] = [];
  let last = 0;
  for (let match = pattern.exec(value); match; match = pattern.exec(value)) {
    if (match.index > last) pieces.push(document.createTextNode(value.slice(last, match.index)));
    const link = document.createElement('a');
    link.textContent = match[0];
    link.setAttribute('href', linkTarget(match[0]));
    link.setAttribute('target', '_blank');
    link.setAttribute('rel', 'noopener noreferrer');
    pieces.push(link);
    last = match.index + match[0].length;
  }
  if (pieces.length === 0) return;
  if (last < value.length) pieces.push(document.createTextNode(value.slice(last)));
  text.replaceWith(...pieces);
}

/**
 * Turns every bare address in the text of `html` into a link opening outside the page. Text already inside
 * a link, code or preformatted block stays as it is. The markup is parsed in an inert document, so
 * nothing in it loads or runs here; sanitising is still the caller's job.
 */
export function linkifyAddresses(html: string): string {
  if (!containsBareAddress(html)) return html;
  const document = new DOMParser().parseFromString(html, 'text/html');
  const body = document.body;
  const walker = document.createTreeWalker(body, NodeFilter.SHOW_TEXT);
  const texts: Text[] = [];
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    if (!insideSkippedElement(node, body)) texts.push(node as Text);
  }
  for (const text of texts) linkifyTextNode(text, document);
  return body.innerHTML;
}
