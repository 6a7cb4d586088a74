// The text of each page of a PDF, read back with pdf.js.
export async function pdfPagesText(doc: { output(type: 'arraybuffer'): ArrayBuffer }): Promise<string[][]> {
  const pdfjs = await import('pdfjs-dist/legacy/build/pdf.mjs');
  const loading = pdfjs.getDocument({ data: new Uint8Array(doc.output('arraybuffer')), useSystemFonts: false, isEvalSupported: false, verbosity: 0 });
  // The document and its worker are let go whatever happens, so that nothing of them outlives the test.
  try {
    const pdf = await loading.promise;
    const pages: string[][] = [];
    for (let n = 1; n <= pdf.numPages; n++) {
      const content = await (await pdf.getPage(n)).getTextContent();
      pages.push(content.items.flatMap((item) => ('str' in item && item.str.trim() ? [item.str] : [])));
    }
    return pages;
  } finally {
    await loading.destroy();
  }
}
