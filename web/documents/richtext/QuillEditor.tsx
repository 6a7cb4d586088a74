// The editor itself, loaded only when a page first shows one: Quill and its styles are large.
import { useEffect, useRef } from 'react';
import ReactQuill from 'react-quill';
import 'react-quill/dist/quill.snow.css';
import { cn } from '../../foundation/ui/cn';
import { editorConfig } from './editorConfig';
import { editorInput, editorOutput, type EditorChangeSource } from './editorValue';
import type { RichTextEditorProps } from './RichTextEditor';
import './richTextEditor.css';

const KEY_EVENTS = ['keydown', 'keyup', 'keypress'] as const;

export default function QuillEditor({
  value,
  onChange,
  onBlur,
  placeholder,
  lightMode,
  className,
  advanced = false,
}: RichTextEditorProps) {
  const wrapper = useRef<HTMLDivElement>(null);
  const lastEmitted = useRef<string | null>(null);
  const config = editorConfig(advanced);

  // Typing must not trigger the page's keyboard shortcuts; Quill has handled each key by the time it gets here.
  useEffect(() => {
    const element = wrapper.current;
    if (!element) return;
    const stop = (event: Event) => event.stopPropagation();
    for (const type of KEY_EVENTS) element.addEventListener(type, stop);
    return () => {
      for (const type of KEY_EVENTS) element.removeEventListener(type, stop);
    };
  }, []);

  return (
    <div
      ref={wrapper}
      className={cn('rich-text-editor', lightMode ? 'rich-text-editor-light' : 'rich-text-editor-dark', className)}
    >
      <ReactQuill
        theme="snow"
        value={editorInput(value, lastEmitted.current)}
        modules={config.modules}
        formats={config.formats}
        placeholder={placeholder}
        onChange={(html, _delta, source, editor) => {
          const next = editorOutput(html, editor.getText(), source as EditorChangeSource);
          if (next === null) return;
          lastEmitted.current = next === '' ? null : html;
          onChange?.(next);
        }}
        onBlur={() => onBlur?.()}
      />
    </div>
  );
}
