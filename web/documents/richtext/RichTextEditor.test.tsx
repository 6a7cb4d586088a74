import { act, cleanup, render, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { RichTextEditor } from './RichTextEditor';

interface QuillLike {
  insertText(index: number, text: string, source: string): void;
  setText(text: string, source: string): void;
  getLength(): number;
}

afterEach(cleanup);

async function mountEditor(props: Partial<Parameters<typeof RichTextEditor>[0]> = {}) {
  const onChange = vi.fn();
  const view = render(<RichTextEditor value={props.value} onChange={onChange} {...props} />);
  await waitFor(() => expect(view.container.querySelector('.ql-editor')).not.toBeNull(), { timeout: 5000 });
  const quill = (view.container.querySelector('.ql-container') as unknown as { __quill: QuillLike }).__quill;
  return { ...view, onChange, quill, editor: view.container.querySelector('.ql-editor') as HTMLElement };
}

describe('RichTextEditor', () => {
  it('offers only bold, italic and underline in basic mode', async () => {
    const { container } = await mountEditor({ value: '' });
    const buttons = [...container.querySelectorAll('.ql-toolbar button')].map((button) => button.className);
    expect(buttons).toEqual(['ql-bold', 'ql-italic', 'ql-underline']);
  });

  it('offers sizes, alignment, lists, background, link and clear in advanced mode', async () => {
    const { container } = await mountEditor({ value: '', advanced: true });
    const controls = [...container.querySelectorAll('.ql-toolbar .ql-formats > :is(button, .ql-picker)')].map(
      (control) => control.classList[0],
    );
    expect(controls).toEqual([
      'ql-size', 'ql-bold', 'ql-italic', 'ql-underline', 'ql-align', 'ql-list', 'ql-list', 'ql-background', 'ql-link', 'ql-clean',
    ]);
  });

  it('loads stored markup without its handlers and without reporting a change', async () => {
    (window as unknown as { pwned?: boolean }).pwned = false;
    const { editor, onChange } = await mountEditor({ value: '<p>Doors<img src="x" onerror="window.pwned = true"></p>' });
    expect(editor.innerHTML).toBe('<p>Doors</p>');
    expect(editor.querySelector('img')).toBeNull();
    expect(onChange).not.toHaveBeenCalled();
  });

  it('edits a missing value as empty text', async () => {
    const { quill } = await mountEditor({ value: undefined, placeholder: 'Notes' });
    expect(quill.getLength()).toBe(1);
  });

  it('reports the user’s edits as HTML, and an emptied editor as an empty string', async () => {
    const { quill, onChange } = await mountEditor({ value: '' });
    act(() => quill.insertText(0, 'Load-in 14:00', 'user'));
    expect(onChange).toHaveBeenLastCalledWith('<p>Load-in 14:00</p>');
    act(() => quill.setText('', 'user'));
    expect(onChange).toHaveBeenLastCalledWith('');
  });

  it('keeps key presses inside the editor from reaching the page', async () => {
    const pageShortcut = vi.fn();
    document.addEventListener('keydown', pageShortcut);
    try {
      const { editor } = await mountEditor({ value: '' });
      editor.dispatchEvent(new KeyboardEvent('keydown', { key: 'k', ctrlKey: true, bubbles: true }));
      expect(pageShortcut).not.toHaveBeenCalled();
      document.body.dispatchEvent(new KeyboardEvent('keydown', { key: 'k', bubbles: true }));
      expect(pageShortcut).toHaveBeenCalledTimes(1);
    } finally {
      document.removeEventListener('keydown', pageShortcut);
    }
  });

  it('takes the light or dark look', async () => {
    const light = await mountEditor({ value: '', lightMode: true, className: 'field' });
    expect(light.container.firstElementChild?.className).toBe('rich-text-editor rich-text-editor-light field');
    cleanup();
    const dark = await mountEditor({ value: '' });
    expect(dark.container.firstElementChild?.className).toBe('rich-text-editor rich-text-editor-dark');
  });
});
