import { describe, expect, it } from 'vitest';
import { exportFileName, fileExtension, sanitiseFileName } from './fileNames';
import { filterForFileName } from './nativeSave';

describe('export file names', () => {
  it.each([
    ['Tour: A/B*C', 'Tour- A-B-C'],
    ['a\\b?c"d<e>f|g', 'a-b-c-d-e-f-g'],
    ['Plain name.pdf', 'Plain name.pdf'],
    ['Café été.xlsx', 'Café été.xlsx'],
  ])('%j is cleaned to %j', (name, expected) => {
    expect(sanitiseFileName(name)).toBe(expected);
  });

  it.each([
    [['The Band', 'World Tour 2027', 'O2: Arena', '2027-05-01'], 'pdf', 'The Band - World Tour 2027 - O2- Arena - 2027-05-01.pdf'],
    [['AC/DC', 'Power Up', null, '2027/05/01'], 'xlsx', 'AC-DC - Power Up - 2027-05-01.xlsx'],
    [['  ', undefined], 'csv', 'export.csv'],
    [['Who?', 'Tour "Live"', 'Venue <1>', '01|02'], 'pdf', 'Who- - Tour -Live- - Venue -1- - 01-02.pdf'],
  ] as const)('parts %j make %j', (parts, extension, expected) => {
    expect(exportFileName([...parts], extension)).toBe(expected);
  });

  it.each([
    ['report.final.PDF', 'PDF', { name: 'PDF', extensions: ['pdf'] }],
    ['archive.zip', 'zip', { name: 'ZIP', extensions: ['zip'] }],
    ['README', 'README', { name: 'README', extensions: ['readme'] }],
  ])('%j has extension %j and filter %j', (name, extension, filter) => {
    expect(fileExtension(name)).toBe(extension);
    expect(filterForFileName(name)).toEqual(filter);
  });
});
