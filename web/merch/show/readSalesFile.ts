// Reading a terminal summary: store the file, note the upload, ask the assistant, and turn its answer into
// review rows matched to the inventory.
import { remoteActions } from '../../backend/remoteActions';
import { directAssistantAnswer, encodeDocument } from '../../backend/integrations/directAssistant';
import { csvPrompt, extractSales, isCsvFile, readAssistantJson, salesImportPrompt, salesUploadPath, sourcePlatform, type ExtractedSale } from '../logic/salesImport';
import { entities, newId, type MerchItem } from '../merchData';

export interface ReadSales {
  uploadId: string;
  sales: ExtractedSale[];
}

/** The assistant's reply text, or an error naming the status ("AI returned HTTP 502 — …"). */
async function askAssistant(body: { prompt: string; inline_image?: { base64: string; media_type: string } }): Promise<string> {
  let answer: unknown;
  try {
    answer = await directAssistantAnswer(body);
  } catch (error) {
    const status = (error as { status?: number }).status;
    if (status === undefined) throw error;
    throw new Error((error as Error).message.replace(/^AI service returned HTTP/, 'AI returned HTTP'), { cause: error });
  }
  const record = (answer ?? {}) as { text?: unknown; content?: unknown };
  const text = record.text ?? record.content;
  return typeof text === 'string' ? text : '';
}

export async function readSalesFile(file: File, tourId: string, dateId: string, items: readonly MerchItem[]): Promise<ReadSales> {
  const path = salesUploadPath(file.name, Date.now());
  const upload = await remoteActions.upload('uploads', path, file, { contentType: file.type || 'application/octet-stream' });
  if (upload.error) throw new Error('Upload failed: ' + upload.error.message);
  const uploadId = newId();
  await entities.MerchSalesUpload.create({
    id: uploadId,
    tour_id: tourId,
    tour_date_id: dateId,
    file_url: path,
    file_type: file.type,
    source_platform: sourcePlatform(file.name),
  });
  const body = isCsvFile(file.name, file.type)
    ? { prompt: csvPrompt(await file.text()) }
    : { prompt: salesImportPrompt, inline_image: await encodeDocument(file) };
  const parsed = readAssistantJson(await askAssistant(body));
  const sales = extractSales(parsed, items);
  if (sales.length === 0) throw new Error('No sales were extracted from this file.');
  return { uploadId, sales };
}
