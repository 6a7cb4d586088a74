// @vitest-environment node
import { expect, it } from 'vitest';
import { acceptsRiderDocument } from './attachmentRules';

it.each([
  [{ name: 'rider.pdf', type: '' }, true],
  [{ name: 'RIDER.DOCX', type: '' }, true],
  [{ name: 'scan', type: 'application/pdf' }, true],
  [{ name: 'photo.png', type: 'image/png' }, false],
  [{ name: 'rider.pdf.exe', type: '' }, false],
])('%j is a rider document: %s', (file, ok) => {
  expect(acceptsRiderDocument(file)).toBe(ok);
});
