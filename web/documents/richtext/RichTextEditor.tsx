import { Suspense, lazy } from 'react';
import { cn } from '../../foundation/ui/cn';

export interface RichTextEditorProps {
  value: string | null | undefined;
  /** Receives the new HTML; an editor holding no text gives an empty string. */
  onChange?: (html: string) => void;
  onBlur?: () => void;
  placeholder?: string;
  lightMode?: boolean;
  className?: string;
  /** Sizes, alignment, lists, background colour and links besides bold, italic and underline. */
  advanced?: boolean;
}

const QuillEditor = lazy(() => import('./QuillEditor'));

/** Edits a rich-text field with Quill; the editor's code is fetched the first time one is shown. */
export function RichTextEditor(props: RichTextEditorProps) {
  return (
    <Suspense
      fallback={
        <div
          className={cn('min-h-[6rem] animate-pulse rounded-md border border-border bg-surface-raised', props.className)}
          aria-busy="true"
        />
      }
    >
      <QuillEditor {...props} />
    </Suspense>
  );
}
