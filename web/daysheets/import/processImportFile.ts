// One file of an import, step by step: a HEIC photo becomes a JPEG, the file gets a type and a clean name, it
// is stored, recorded as an attachment of the day when asked, and read by the assistant when asked.
import { heicToJpeg, isHeicFile, jpegName } from '../../backend/integrations/heicConversion';
import { cleanUploadName } from '../../store/files/storageUpload';
import { assistantBodyFor } from './assistantBody';
import { extractionOfAnswer, type Extraction } from './extraction';
import { fileTypeOf, importStoragePath, type FileAction } from './fileChoice';
import type { ImportServices } from './importServices';
import { IMPORT_PROMPT } from './importPrompt';

export const IMPORT_JPEG_QUALITY = 0.85;

export interface ImportTarget {
  tourId: string;
  dayId: string;
  userId: string;
}

const messageOf = (error: unknown) => (error instanceof Error ? error.message : String(error ?? ''));

/** The file as it is stored: HEIC as JPEG, a type from its extension when it has none. */
export async function preparedFile(file: File, convertHeic: (file: Blob, quality: number) => Promise<Blob> = heicToJpeg): Promise<File> {
  if (isHeicFile(file)) {
    try {
      const jpeg = await convertHeic(file, IMPORT_JPEG_QUALITY);
      return new File([jpeg], jpegName(file.name || 'photo'), { type: 'image/jpeg' });
    } catch (error) {
      throw new Error('Could not read this HEIC photo on mobile (' + (messageOf(error) || 'unknown') + '). Try exporting as JPEG and uploading again.', { cause: error });
    }
  }
  const type = fileTypeOf(file);
  return type === file.type ? file : new File([file], file.name, { type });
}

/**
 * Handles one file; answers the extraction when it was read (null for save alone). Every failure throws with
 * the message the toast shows.
 */
export async function processImportFile(original: File, action: FileAction, target: ImportTarget, services: ImportServices): Promise<Extraction | null> {
  const file = await preparedFile(original, services.convertHeic);
  const path = importStoragePath(cleanUploadName(file.name), services.now());
  try {
    await services.storeFile(path, file);
  } catch (error) {
    throw new Error('Upload failed: ' + messageOf(error), { cause: error });
  }
  if (action !== 'analyse') {
    await services.createAttachment({ tour_id: target.tourId, venue_id: target.dayId, file_name: file.name, file_url: path, file_type: file.type, uploaded_by: target.userId });
    console.info('[AIDocumentUpload] Saved to attachments:', file.name);
    if (action === 'save') return null;
  }
  const answer = await services.askAssistant(await assistantBodyFor(file, IMPORT_PROMPT));
  return extractionOfAnswer(answer);
}
