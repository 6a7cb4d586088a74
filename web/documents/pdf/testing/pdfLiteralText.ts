// The text a PDF shows, read back with pdf.js, each piece written as a PDF string literal ("(Page 1 of 2)",
// parentheses escaped) on a line of its own: tests written against a document's drawn strings keep working
// when the text is set in embedded fonts, whose strings the file holds as glyph numbers.
import { pdfPagesText } from './readPdfText';

export async function pdfLiteralText(doc: { output(type: 'arraybuffer'): ArrayBuffer }): Promise<string> {
  const literal = (piece: string) => '(' + piece.replace(/\\/g, '\\\\').replace(/[()]/g, (bracket) => '\\' + bracket) + ')';
  return (await pdfPagesText(doc)).flat().map(literal).join('\n');
}
