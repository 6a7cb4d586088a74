// The mobile shell's file system and share sheet: a produced file is written into the application's cache
// folder and handed, by its address there, to the system's share sheet. The shell exposes them as the plug-ins
// "Filesystem" and "Share"; the desktop program and a browser have neither.
import { mobilePlugin } from '../platform';

export const FILESYSTEM_PLUGIN_NAME = 'Filesystem';
export const SHARE_PLUGIN_NAME = 'Share';

export interface WriteFileOptions {
  path: string;
  /** Base64 text, or plain text when `encoding` is "utf8". */
  data: string;
  directory: 'CACHE';
  encoding?: 'utf8';
  /** Creates missing folders on the way. */
  recursive: boolean;
}

export interface FilesystemPlugin {
  /** Answers the written file's address, which the share sheet takes. */
  writeFile(options: WriteFileOptions): Promise<{ uri: string }>;
}

export interface SharePlugin {
  share(options: { title?: string; url?: string; files?: string[] }): Promise<unknown>;
}

export function filesystemPlugin(): FilesystemPlugin | null {
  return mobilePlugin<FilesystemPlugin>(FILESYSTEM_PLUGIN_NAME);
}

export function sharePlugin(): SharePlugin | null {
  return mobilePlugin<SharePlugin>(SHARE_PLUGIN_NAME);
}
