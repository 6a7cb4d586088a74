// Export and download helpers: every file a page hands the user leaves through these.
export { savePdf, saveExcel, saveCsv, CSV_MIME_TYPE, PDF_MIME_TYPE, type PdfDocument } from './exportHelpers';
export { showExportToast } from './exportToast';
export { sanitiseFileName, exportFileName } from './fileNames';
export { saveWithNativeDialog } from './nativeSave';
export { saveFileBytes, downloadFromUrl, downloadAsZip, type DownloadItem } from './downloads';
export { shareOrSave, type ShareOutcome } from './shareFile';
export { runExport, useExportRun, type ExportProgress } from './exportProgress';
