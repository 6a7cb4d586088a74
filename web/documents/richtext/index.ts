// Rich text: stored as small HTML strings, edited with Quill (fetched on first use), shown sanitised.
export { RichTextEditor, type RichTextEditorProps } from './RichTextEditor';
export { RichTextDisplay, type RichTextDisplayProps } from './RichTextDisplay';
export { sanitiseRichText, sanitiseEditorHtml } from './sanitiseRichText';
export { richTextForDisplay } from './richTextContent';
export { linkifyAddresses, bareAddressPattern } from './linkifyAddresses';
