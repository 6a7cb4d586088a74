// The assistant request for one document: a spreadsheet or CSV file travels as text appended to the prompt
// (the model reads no workbook), a picture as a scaled JPEG and a PDF whole.
import type { DirectAssistantBody } from '../../backend/integrations/directAssistant';
import { encodeDocument } from '../../backend/integrations/directAssistant';
import { extensionOf } from './fileChoice';

type Cell = { text?: string } | string | number | boolean | Date | null | undefined | Record<string, unknown>;

/** One CSV field: quoted when it holds a comma, quote or line break. */
export function csvField(value: string): string {
  return /[",\r\n]/.test(value) ? '"' + value.replace(/"/g, '""') + '"' : value;
}

export function csvOfRows(rows: readonly (readonly string[])[]): string {
  return rows.map((row) => row.map(csvField).join(',')).join('\n');
}

function cellText(value: Cell): string {
  if (value === null || value === undefined) return '';
  if (value instanceof Date) return value.toISOString().slice(0, 10);
  if (typeof value === 'object') {
    const record = value as Record<string, unknown>;
    if (typeof record.text === 'string') return record.text;
    if (Array.isArray(record.richText)) return record.richText.map((part: { text?: string }) => part.text ?? '').join('');
    if ('result' in record) return cellText(record.result as Cell);
    return '';
  }
  return String(value);
}

/** Each sheet of a workbook as CSV text under its name. */
export async function workbookAsCsv(bytes: ArrayBuffer): Promise<string> {
  const { default: ExcelJS } = await import('exceljs');
  const workbook = new ExcelJS.Workbook();
  await workbook.xlsx.load(bytes);
  const parts: string[] = [];
  workbook.eachSheet((sheet) => {
    const rows: string[][] = [];
    sheet.eachRow({ includeEmpty: false }, (row) => {
      const cells: string[] = [];
      for (let column = 1; column <= row.cellCount; column++) cells.push(cellText(row.getCell(column).value as Cell));
      rows.push(cells);
    });
    parts.push('Sheet: ' + sheet.name + '\n' + csvOfRows(rows));
  });
  return parts.join('\n\n');
}

export type DocumentForm = 'csv' | 'workbook' | 'document';

export function documentForm(file: { name: string; type: string }): DocumentForm {
  const extension = extensionOf(file.name);
  if (extension === 'csv' || file.type === 'text/csv') return 'csv';
  if (extension === 'xlsx' || file.type === 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet') return 'workbook';
  return 'document';
}

export async function assistantBodyFor(file: File, prompt: string): Promise<DirectAssistantBody> {
  const form = documentForm(file);
  if (form === 'csv') return { prompt: prompt + '\n\nCSV content:\n' + (await file.text()) };
  if (form === 'workbook') return { prompt: prompt + '\n\nCSV content:\n' + (await workbookAsCsv(await file.arrayBuffer())) };
  return { prompt, inline_image: await encodeDocument(file) };
}
