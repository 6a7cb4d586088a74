import { describe, expect, it } from 'vitest';
import { editorConfig } from './editorConfig';
import { editorInput, editorOutput } from './editorValue';

describe('editorInput', () => {
  it.each([
    ['a missing value', undefined, null, ''],
    ['a null value', null, null, ''],
    ['an empty value', '', null, ''],
    ['stored markup', '<p><strong>Doors</strong> 19:00</p>', null, '<p><strong>Doors</strong> 19:00</p>'],
    ['stored markup with a handler', '<p>a<img src=x onerror="alert(1)"></p>', null, '<p>a</p>'],
    ['stored markup with a script link', '<p><a href="javascript:alert(1)">x</a></p>', null, '<p><a>x</a></p>'],
  ])('loads %s', (_name, value, lastEmitted, expected) => {
    expect(editorInput(value, lastEmitted)).toBe(expected);
  });

  it('hands back the editor’s own last output unchanged', () => {
    const own = '<p><a href="https://x.io" rel="noopener noreferrer" target="_blank">x</a><span data-x="1">y</span></p>';
    expect(editorInput(own, own)).toBe(own);
  });
});

describe('editorOutput', () => {
  it.each([
    ['a user edit', '<p>Doors</p>', 'Doors\n', 'user', '<p>Doors</p>'],
    ['a user edit that empties the editor', '<p><br></p>', '\n', 'user', ''],
    ['whitespace only', '<p>   </p>', '   \n', 'user', ''],
    ['a value loaded by the page', '<p>Doors</p>', 'Doors\n', 'api', null],
    ['a silent change', '<p>Doors</p>', 'Doors\n', 'silent', null],
  ] as const)('reports %s', (_name, html, text, source, expected) => {
    expect(editorOutput(html, text, source)).toBe(expected);
  });
});

describe('editorConfig', () => {
  it('allows only bold, italic and underline in basic mode', () => {
    const config = editorConfig(false);
    expect(config.formats).toEqual(['bold', 'italic', 'underline']);
    expect(config.modules.toolbar).toEqual([['bold', 'italic', 'underline']]);
  });

  it('offers the advanced groups in order and allows their formats', () => {
    const config = editorConfig(true);
    expect(config.formats).toEqual(['size', 'bold', 'italic', 'underline', 'align', 'list', 'bullet', 'background', 'link']);
    expect(config.modules.toolbar).toEqual([
      [{ size: ['small', false, 'large', 'huge'] }],
      ['bold', 'italic', 'underline'],
      [{ align: [] }, { list: 'ordered' }, { list: 'bullet' }],
      [{ background: [] }],
      ['link'],
      ['clean'],
    ]);
  });

  it('keeps the same objects between renders so the editor is not rebuilt', () => {
    expect(editorConfig(true)).toBe(editorConfig(true));
  });
});
