// The words of a saved PDF as a reader's copy and search find them (poppler's pdftotext): the app writes its
// text in embedded fonts, so the file's bytes do not hold the words themselves.
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';

export async function pdfWords(path) {
  const { stdout } = await promisify(execFile)('pdftotext', ['-enc', 'UTF-8', path, '-']);
  return stdout;
}
