// PDF preview: jsPDF reports drawn page by page with pdf.js (fetched on first use) and saved through the export helpers.
export { PdfCanvasViewer, type PdfCanvasViewerProps } from './PdfCanvasViewer';
export { PdfPreviewDialog, type PdfPreviewDialogProps } from './PdfPreviewDialog';
