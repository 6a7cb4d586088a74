// Reads a saved PDF as a reader would. The app writes its text in embedded fonts, so the file's bytes do not hold
// the words themselves: pdfWords gives the words as a reader's copy and search find them (poppler's pdftotext),
// pdfText each page's text items and the links the pages hold (pdf.js).
import { execFile } from 'node:child_process';
import { readFile } from 'node:fs/promises';
import { promisify } from 'node:util';

export async function pdfWords(path) {
  const { stdout } = await promisify(execFile)('pdftotext', ['-enc', 'UTF-8', path, '-']);
  return stdout;
}

export async function pdfText(path) {
  const pdfjs = await import('pdfjs-dist/legacy/build/pdf.mjs');
  const pdf = await pdfjs.getDocument({ data: new Uint8Array(await readFile(path)), useSystemFonts: false, isEvalSupported: false, verbosity: 0 }).promise;
  const pages = [];
  const links = [];
  for (let n = 1; n <= pdf.numPages; n++) {
    const page = await pdf.getPage(n);
    pages.push((await page.getTextContent()).items.map((i) => i.str).filter((s) => s.trim()));
    links.push(...(await page.getAnnotations()).filter((a) => a.url).map((a) => a.url));
  }
  return { pages, links };
}
