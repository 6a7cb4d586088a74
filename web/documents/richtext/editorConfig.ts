// The two editor set-ups: basic notes allow bold, italic and underline only; advanced fields add sizes,
// alignment, lists, background colour and links. Quill drops any format not listed, also on paste.

export interface EditorConfig {
  modules: { toolbar: unknown[] };
  formats: string[];
}

const BASIC: EditorConfig = {
  modules: { toolbar: [['bold', 'italic', 'underline']] },
  formats: ['bold', 'italic', 'underline'],
};

const ADVANCED: EditorConfig = {
  modules: {
    toolbar: [
      [{ size: ['small', false, 'large', 'huge'] }],
      ['bold', 'italic', 'underline'],
      [{ align: [] }, { list: 'ordered' }, { list: 'bullet' }],
      [{ background: [] }],
      ['link'],
      ['clean'],
    ],
  },
  formats: ['size', 'bold', 'italic', 'underline', 'align', 'list', 'bullet', 'background', 'link'],
};

/** The same objects every time: the editor is rebuilt whenever its modules change identity. */
export function editorConfig(advanced: boolean): EditorConfig {
  return advanced ? ADVANCED : BASIC;
}
