// Files attached while offline wait here, whole, with the record field they belong to; once the connection is
// back each is uploaded and its stored address written into that field. A row is only removed after its
// upload succeeded; three failed attempts park it as "failed" where it stays visible until cleared.
import { errorText, type StoredRow } from '../adapters/contract';
import { DECLARED_FIELDS_BY_TABLE } from '../entityMap';
import { FILE_UPLOAD_QUEUE } from '../schema';
import { dataAddressToFile, fileToDataAddress } from './dataAddress';
import { fileServices } from './filesContext';
import { NOT_AUTHENTICATED_MESSAGE } from './storageUpload';

export const MAX_UPLOAD_ATTEMPTS = 3;
const OFFLINE_SUFFIX = ' requires internet connection';

export type UploadStatus = 'pending' | 'failed';

export interface QueuedUpload {
  localId: number;
  fileName: string;
  fileType: string;
  fileSize: number;
  base64Data: string;
  targetTable: string | null;
  targetId: string | null;
  fieldName: string | null;
  status: UploadStatus;
  retryCount?: number | null;
  /** The last failure's message. */
  error?: string | null;
  created_at: string;
}

const FIELD_NAME = /^[A-Za-z_][A-Za-z0-9_]*$/;

interface UploadTarget {
  table: string;
  id: string;
  field: string;
}

/** The record a row fills, or null when it names none; a table outside the entity map or an odd field is refused. */
function targetOf(row: Pick<QueuedUpload, 'targetTable' | 'targetId' | 'fieldName'>): UploadTarget | null {
  const { targetTable: table, targetId: id, fieldName: field } = row;
  if (!table || !id || !field) return null;
  if (!Object.prototype.hasOwnProperty.call(DECLARED_FIELDS_BY_TABLE, table)) throw new Error('Unknown upload target table ' + table);
  if (!FIELD_NAME.test(field)) throw new Error('Invalid upload target field ' + field);
  return { table, id: String(id), field };
}

function hasQueueTable(): boolean {
  return fileServices().hasTable(FILE_UPLOAD_QUEUE);
}

async function queue(file: File, targetTable: string, targetId: string, fieldName: string): Promise<number | null> {
  if (!hasQueueTable()) return null;
  targetOf({ targetTable, targetId, fieldName });
  const row = {
    fileName: file.name,
    fileType: file.type,
    fileSize: file.size,
    base64Data: await fileToDataAddress(file),
    targetTable,
    targetId,
    fieldName,
    status: 'pending' as const,
    retryCount: 0,
    created_at: new Date().toISOString(),
  };
  const stored = await (await fileServices().store()).add(FILE_UPLOAD_QUEUE, row);
  const id = Number(stored.localId);
  // The stores log a failed write and answer the input unchanged; the caller must learn the file was not kept.
  if (!Number.isInteger(id)) throw new Error('Could not keep ' + file.name + ' for upload');
  console.info('[FileQueue] Queued file ' + file.name + ' for upload (id: ' + id + ')');
  return id;
}

async function getPending(): Promise<QueuedUpload[]> {
  if (!hasQueueTable()) return [];
  const rows = await (await fileServices().store()).toArray(FILE_UPLOAD_QUEUE);
  return (rows as unknown as QueuedUpload[])
    .filter((row) => row.status === 'pending')
    .sort((a, b) => Number(a.localId) - Number(b.localId));
}

async function uploadOne(row: QueuedUpload): Promise<void> {
  const services = fileServices();
  const target = targetOf(row);
  const file = dataAddressToFile(row.base64Data, row.fileName, row.fileType);
  const answer = await services.uploadFile({ file });
  const address = answer.file_url || answer.url;
  if (address && target) {
    await services.updateRecord(target.table, target.id, { [target.field]: address });
    console.info('[FileQueue] Updated ' + target.table + '/' + target.id + '.' + target.field);
  }
  await (await services.store()).remove(FILE_UPLOAD_QUEUE, row.localId);
  console.info('[FileQueue] Uploaded ' + row.fileName);
}

async function recordFailure(row: QueuedUpload, error: unknown): Promise<void> {
  console.error('[FileQueue] Failed to upload ' + row.fileName + ':', errorText(error));
  const attempts = (Number(row.retryCount) || 0) + 1;
  const status: UploadStatus = attempts >= MAX_UPLOAD_ATTEMPTS ? 'failed' : 'pending';
  const updated: StoredRow = { ...row, retryCount: attempts, status, error: errorText(error) };
  await (await fileServices().store()).put(FILE_UPLOAD_QUEUE, updated);
  if (status === 'failed') console.warn('[FileQueue] Giving up on ' + row.fileName + ' after ' + attempts + ' attempts');
}

/**
 * The uploader refusing before sending anything (offline, or no session yet after a reconnection): no attempt
 * was made, so none is counted and the rest wait for the next pass.
 */
function isRefusalBeforeSending(error: unknown): boolean {
  const message = errorText(error);
  return message.endsWith(OFFLINE_SUFFIX) || message === NOT_AUTHENTICATED_MESSAGE;
}

async function drain(): Promise<void> {
  if (!fileServices().canReachNetwork() || !hasQueueTable()) return;
  const pending = await getPending();
  if (pending.length === 0) return;
  console.info('[FileQueue] Processing ' + pending.length + ' pending uploads');
  for (const row of pending) {
    // A connection lost half-way is no fault of the file: the rest wait for the next reconnection untouched.
    if (!fileServices().canReachNetwork()) {
      console.info('[FileQueue] Connection lost, the remaining uploads wait');
      return;
    }
    try {
      await uploadOne(row);
    } catch (error) {
      if (isRefusalBeforeSending(error)) {
        console.info('[FileQueue] Uploads wait for the next pass: ' + errorText(error));
        return;
      }
      await recordFailure(row, error);
    }
  }
}

let running: Promise<void> | null = null;

/** Uploads the pending rows; callers arriving while a pass runs share it, so no file is sent twice. */
function processQueue(): Promise<void> {
  running ??= drain().finally(() => {
    running = null;
  });
  return running;
}

async function clear(): Promise<void> {
  if (!hasQueueTable()) return;
  await (await fileServices().store()).clear(FILE_UPLOAD_QUEUE);
  console.info('[FileQueue] Cleared');
}

/** The `fileUploadQueue` key of the shared client object. */
export const fileUploadQueue = { queue, getPending, processQueue, clear };
