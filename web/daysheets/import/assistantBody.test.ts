import ExcelJS from 'exceljs';
import { describe, expect, it } from 'vitest';
import { assistantBodyFor, csvOfRows, workbookAsCsv } from './assistantBody';

async function workbookFile(): Promise<File> {
  const workbook = new ExcelJS.Workbook();
  const schedule = workbook.addWorksheet('Schedule');
  schedule.addRow(['Time', 'Item']);
  schedule.addRow(['19:00', 'Doors, main room']);
  workbook.addWorksheet('Contacts').addRow(['Sam', 'Promoter', 5551234]);
  const bytes = await workbook.xlsx.writeBuffer();
  return new File([bytes], 'advance.xlsx', { type: '' });
}

describe('the assistant body of a document', () => {
  it('quotes CSV fields that need it', () => {
    expect(csvOfRows([['a', 'b,c', 'say "hi"', 'two\nlines']])).toBe('a,"b,c","say ""hi""","two\nlines"');
  });

  it('sends a CSV file as text after the prompt, with no document', async () => {
    const body = await assistantBodyFor(new File(['Time,Item\n19:00,Doors\n'], 'day.csv', { type: 'text/csv' }), 'PROMPT');
    expect(body).toEqual({ prompt: 'PROMPT\n\nCSV content:\nTime,Item\n19:00,Doors\n' });
  });

  it('turns each sheet of a workbook into CSV text', async () => {
    const file = await workbookFile();
    expect(await workbookAsCsv(await file.arrayBuffer())).toBe('Sheet: Schedule\nTime,Item\n19:00,"Doors, main room"\n\nSheet: Contacts\nSam,Promoter,5551234');
    const body = await assistantBodyFor(file, 'PROMPT');
    expect(body.inline_image).toBeUndefined();
    expect(body.prompt).toContain('PROMPT\n\nCSV content:\nSheet: Schedule');
  });

  it('sends a PDF whole with its type', async () => {
    const body = await assistantBodyFor(new File(['%PDF-1.4'], 'sheet.pdf', { type: 'application/pdf' }), 'PROMPT');
    expect(body).toEqual({ prompt: 'PROMPT', inline_image: { base64: btoa('%PDF-1.4'), media_type: 'application/pdf' } });
  });
});
