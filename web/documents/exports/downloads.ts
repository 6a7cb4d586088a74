// Files fetched from an address or from storage for the user to keep: saved through the same desktop dialog
// or browser download as the exports (the share sheet inside the mobile shell), one at a time or bundled into a
// zip archive.
import JSZip from 'jszip';
import { isDesktop } from '../../foundation/native/desktopShell';
import { isNativeMobile } from '../../foundation/platform';
import { shareFromCache } from './mobileShare';
import { downloadBlob } from './browserDownload';
import { showExportToast } from './exportToast';
import { endExportProgress } from './exportProgress';
import { sanitiseFileName } from './fileNames';
import { filterForFileName, saveBytesWithFilter } from './nativeSave';

export interface DownloadItem {
  url?: string | null;
  name?: string | null;
}

/** Saves bytes for the user: true when handed over (a cancelled desktop dialog included), false on failure. */
export async function saveFileBytes(bytes: ArrayBuffer | Uint8Array, fileName: string | null | undefined): Promise<boolean> {
  const name = sanitiseFileName(fileName || 'file');
  const data = new Uint8Array(bytes);
  endExportProgress();
  try {
    if (isNativeMobile()) {
      await shareFromCache(data, name);
      return true;
    }
    if (isDesktop()) {
      const chosen = await saveBytesWithFilter(data, name, filterForFileName(name));
      if (chosen) showExportToast(chosen);
      return true;
    }
    downloadBlob(new Blob([data]), name);
    showExportToast(name);
    return true;
  } catch (error) {
    console.error('[downloadFile] save failed for', name, error instanceof Error ? error.message : String(error));
    return false;
  }
}

/** The address's last path segment without its query; never the host of an address without a path. */
function lastPathSegment(address: string): string {
  let pathPart = address.split(/[?#]/)[0];
  try {
    pathPart = new URL(address).pathname;
  } catch {
    // relative address: its own text is the path
  }
  const segment = pathPart.split('/').filter(Boolean).pop() ?? '';
  try {
    return decodeURIComponent(segment);
  } catch {
    return segment;
  }
}

async function fetchBytes(address: string): Promise<Uint8Array> {
  const response = await fetch(address);
  if (!response.ok) throw new Error('Fetch ' + response.status);
  return new Uint8Array(await response.arrayBuffer());
}

export async function downloadFromUrl(address: string | null | undefined, fileName?: string | null): Promise<boolean> {
  if (!address) return false;
  const name = fileName || lastPathSegment(address) || 'file';
  try {
    return await saveFileBytes(await fetchBytes(address), name);
  } catch (error) {
    console.error('[downloadFile] fetch+save failed for', address, error instanceof Error ? error.message : String(error));
    return false;
  }
}

/** The first of name, "name (2).ext", "name (3).ext", … not yet in `taken`. */
export function freeZipEntryName(name: string, taken: Set<string>): string {
  if (!taken.has(name)) return name;
  const dot = name.lastIndexOf('.');
  const stem = dot > 0 ? name.slice(0, dot) : name;
  const extension = dot > 0 ? name.slice(dot) : '';
  for (let number = 2; ; number++) {
    const candidate = `${stem} (${number})${extension}`;
    if (!taken.has(candidate)) return candidate;
  }
}

/** A cleaned entry name; "." and ".." would name folders when the archive is unpacked. */
function zipEntryName(name: string | null | undefined): string {
  const cleaned = sanitiseFileName(name || 'file');
  return /^\.*$/.test(cleaned) ? 'file' : cleaned;
}

export async function downloadAsZip(items: DownloadItem[], zipName = 'archive.zip'): Promise<boolean> {
  if (!items.length) return false;
  const fetched = await Promise.all(
    items
      .filter((item) => item.url)
      .map(async (item) => {
        try {
          return { name: item.name, bytes: await fetchBytes(item.url as string) };
        } catch (error) {
          console.warn('[downloadFile] zip skip', item.url, error instanceof Error ? error.message : String(error));
          return null;
        }
      }),
  );
  const zip = new JSZip();
  const taken = new Set<string>();
  for (const file of fetched) {
    if (!file) continue;
    const name = freeZipEntryName(zipEntryName(file.name), taken);
    taken.add(name);
    zip.file(name, file.bytes);
  }
  if (!taken.size) return false;
  return saveFileBytes(await zip.generateAsync({ type: 'uint8array' }), zipName);
}
