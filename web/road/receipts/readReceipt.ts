// Reading one receipt: the file is stored (HEIC pictures as JPEG), the stored picture is scaled to at most
// 1500 pixels and sent inline to the assistant function with the receipt prompt, and its answer parsed.
// Only the upload can fail the reading: any later failure leaves the stored receipt without a reading.
import { Core } from '../../backend/integrations/core';
import { directAssistantAnswer, encodeDocument, readerModel, type DirectAssistantBody, type InlineDocument } from '../../backend/integrations/directAssistant';
import { prepareUploadFile } from '../../backend/integrations/heicConversion';
import { receiptPrompt } from './receiptPrompt';
import { readingOfAnswer, type ReceiptReading } from './receiptReading';

export interface ReceiptRead {
  fileUrl: string;
  reading: ReceiptReading | null;
}

export class ReceiptUploadError extends Error {
  constructor(cause: unknown) {
    super('Failed to upload receipt: ' + (cause instanceof Error ? cause.message : String(cause)));
    this.name = 'ReceiptUploadError';
  }
}

export interface ReceiptServices {
  prepare(file: File): Promise<File>;
  upload(file: File): Promise<string>;
  encode(file: Blob): Promise<InlineDocument>;
  ask(body: DirectAssistantBody): Promise<unknown>;
}

const defaultServices: ReceiptServices = {
  prepare: prepareUploadFile,
  async upload(file) {
    const stored = await Core.UploadFile({ file });
    const address = stored.file_url || stored.url;
    if (!address) throw new Error('The upload answered no address');
    return address;
  },
  encode: (file) => encodeDocument(file),
  ask: directAssistantAnswer,
};

export interface ReadReceiptOptions {
  /** The dialog's prompt names the European currencies; the dashboard's does not. */
  nameCountries?: boolean;
  services?: Partial<ReceiptServices>;
}

/** Stores and reads one receipt; throws `ReceiptUploadError` only when the file could not be stored. */
export async function readReceipt(file: File, options: ReadReceiptOptions = {}): Promise<ReceiptRead> {
  const services = { ...defaultServices, ...options.services };
  // Converted once: the upload stores this file and the reader decodes the same JPEG, never the HEIC original,
  // which the web view cannot draw.
  const prepared = await services.prepare(file);
  let fileUrl: string;
  try {
    fileUrl = await services.upload(prepared);
  } catch (error) {
    throw new ReceiptUploadError(error);
  }
  try {
    const inline = await services.encode(prepared);
    const answer = await services.ask({ model: readerModel(), prompt: receiptPrompt({ nameCountries: options.nameCountries }), inline_image: inline });
    const reading = readingOfAnswer(answer);
    if (!reading) console.warn('[Receipts] The assistant gave no usable reading; the expense is entered by hand');
    return { fileUrl, reading };
  } catch (error) {
    const status = (error as { status?: unknown }).status;
    if (typeof status === 'number') console.warn('[Receipts] AI error ' + status + ': ' + (error instanceof Error ? error.message : String(error)));
    else console.warn('[Receipts] AI Extraction failed, falling back to manual entry:', error instanceof Error ? error.message : String(error));
    return { fileUrl, reading: null };
  }
}
