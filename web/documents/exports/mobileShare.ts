// Inside the native mobile shell a produced file is written into the application's cache folder and handed to
// the system's share sheet (the user saves it, mails it or opens it from there).
import { filesystemPlugin, sharePlugin } from '../../foundation/native/fileSharePlugins';
import { bytesToBase64 } from '../../store/bytes';
import { sanitiseFileName } from './fileNames';

/** Writes the file (bytes, or text as UTF-8) under its cleaned name and opens the share sheet titled `fileName`. */
export async function shareFromCache(content: Uint8Array | string, fileName: string): Promise<void> {
  const files = filesystemPlugin();
  const share = sharePlugin();
  if (!files || !share) throw new Error('the shell has no file system or share sheet');
  const text = typeof content === 'string';
  const { uri } = await files.writeFile({
    path: sanitiseFileName(fileName),
    data: text ? content : bytesToBase64(content),
    directory: 'CACHE',
    recursive: true,
    ...(text ? { encoding: 'utf8' as const } : {}),
  });
  await share.share({ title: fileName, url: uri });
}
