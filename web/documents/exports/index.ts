// Export and download helpers: every file a page hands the user leaves through these.
export { savePdf, saveExcel, saveCsv, type PdfDocument } from './exportHelpers';
export { showExportToast } from './exportToast';
export { sanitiseFileName, exportFileName } from './fileNames';
export { saveWithNativeDialog } from './nativeSave';
export { saveFileBytes, downloadFromUrl, downloadAsZip, type DownloadItem } from './downloads';
