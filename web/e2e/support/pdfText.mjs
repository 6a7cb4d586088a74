// Reads a PDF the way a reader's search and copy would: the text of each page (pdf.js's text layer,
// through the fonts' own character maps) and the links it holds.
import { readFile } from 'node:fs/promises';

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
  return { pages, links, text: pages.map((lines) => lines.join('\n')).join('\n') };
}
