import { describe, expect, it } from 'vitest';
import { sanitiseEditorHtml, sanitiseRichText } from './sanitiseRichText';

describe('sanitiseRichText', () => {
  it.each([
    ['a script element', '<p>Hi</p><script>alert(1)</script>', '<p>Hi</p>'],
    ['an event handler', '<p onclick="alert(1)">Hi</p>', '<p>Hi</p>'],
    ['an image with onerror', '<p>a<img src="x" onerror="alert(1)">b</p>', '<p>ab</p>'],
    ['a javascript: link', '<a href="javascript:alert(1)">x</a>', '<a>x</a>'],
    ['a javascript: link with spaces and case', '<a href=" JaVaScRiPt:alert(1)">x</a>', '<a>x</a>'],
    ['a data: link', '<a href="data:text/html,<script>alert(1)</script>">x</a>', '<a>x</a>'],
    ['a file: link', '<a href="file:///etc/passwd">x</a>', '<a>x</a>'],
    ['a style element', '<style>body{display:none}</style><p>Hi</p>', '<p>Hi</p>'],
    ['an inline style', '<p style="position:fixed;background:url(https://x.io/t.png)">Hi</p>', '<p>Hi</p>'],
    ['an inline colour from the editor', '<p><span style="background-color: rgb(255, 255, 0);">Hi</span></p>', '<p><span>Hi</span></p>'],
    ['data attributes', '<p data-id="7">Hi</p>', '<p>Hi</p>'],
    ['an iframe', '<iframe src="https://x.io"></iframe><p>Hi</p>', '<p>Hi</p>'],
    ['a form and its input', '<form action="https://x.io"><input name="a"></form><p>Hi</p>', '<p>Hi</p>'],
    ['page classes that could restyle the note', '<div class="fixed inset-0 ql-align-center">Hi</div>', '<div class="ql-align-center">Hi</div>'],
    ['an svg with a script', '<svg><script>alert(1)</script></svg><p>Hi</p>', '<p>Hi</p>'],
  ])('removes %s', (_name, input, expected) => {
    expect(sanitiseRichText(input)).toBe(expected);
  });

  it.each([
    ['paragraphs and line breaks', '<p>One<br>Two</p><p>Three</p>'],
    ['bold, italic and underline', '<p><strong>b</strong> <em>i</em> <u>u</u></p>'],
    ['lists', '<ol><li>a</li></ol><ul><li>b</li></ul>'],
    ['headings', '<h1>a</h1><h2>b</h2><h3>c</h3>'],
    ['editor size and alignment classes', '<p class="ql-align-right"><span class="ql-size-large">x</span></p>'],
    ['an https link', '<a href="https://venue.com/x?y=1">x</a>'],
    ['an http link', '<a href="http://venue.com">x</a>'],
    ['a mailto link', '<a href="mailto:crew@venue.com">x</a>'],
    ['a tel link', '<a href="tel:+441234567">x</a>'],
  ])('keeps %s', (_name, input) => {
    expect(sanitiseRichText(input)).toBe(input);
  });

  it('makes a link opening a new window unable to reach back into the page', () => {
    expect(sanitiseRichText('<a href="https://x.io" target="_top" rel="opener">x</a>')).toBe(
      '<a href="https://x.io" target="_blank" rel="noopener noreferrer">x</a>',
    );
  });

  it('answers an empty string for empty input', () => {
    expect(sanitiseRichText('')).toBe('');
  });
});

describe('sanitiseEditorHtml', () => {
  it.each([
    ['keeps the background colour', '<p><span style="background-color: rgb(255, 255, 0);">Hi</span></p>', '<p><span style="background-color: rgb(255, 255, 0)">Hi</span></p>'],
    ['keeps a hex background colour', '<p><span style="background-color:#ff0">Hi</span></p>', '<p><span style="background-color:#ff0">Hi</span></p>'],
    ['drops other styles beside it', '<span style="position:fixed; background-color: red">x</span>', '<span style="background-color: red">x</span>'],
    ['drops a background that loads something', '<span style="background-color: url(https://x.io/t)">x</span>', '<span>x</span>'],
    ['drops event handlers', '<img src=x onerror="alert(1)"><p>x</p>', '<p>x</p>'],
    ['drops script links', '<a href="javascript:alert(1)">x</a>', '<a>x</a>'],
  ])('%s', (_name, input, expected) => {
    expect(sanitiseEditorHtml(input)).toBe(expected);
  });
});
