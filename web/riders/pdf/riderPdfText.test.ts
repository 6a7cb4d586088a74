// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { channelRowPositions, cleanText, defaultSectionOrder, hasText, isHtml, riderPdfFileName, sectionLabel, sliceCut } from './riderPdfText';

describe('text clean-up', () => {
  it.each([
    ['\u2022 item \u2013 “quoted” \u2018x\u2019 wait\u2026', '- item - "quoted" \'x\' wait...'],
    ['a\u00A0b\u200Bc', 'a bc'],
    ['P R O D U C T I O N rider', 'PRODUCTION rider'],
    ['T E C H 2 0 2 7', 'TECH2027'],
    ['a normal line of words', 'a normal line of words'],
  ])('%s', (input, output) => {
    expect(cleanText(input)).toBe(output);
  });

  it.each([
    ['<p>Hi</p>', true, true],
    ['<p> </p>', true, false],
    ['3 < 4', false, true],
    ['', false, false],
  ])('%s is HTML: %s, has text: %s', (value, html, text) => {
    expect([isHtml(value), hasText(value)]).toEqual([html, text]);
  });
});

it('orders the fixed sections, then the custom ones by sort order, with their labels', () => {
  const sections = [{ id: 'b', title: 'Power', sort_order: 2 }, { id: 'a', title: '', sort_order: 1 }];
  const order = defaultSectionOrder(sections);
  expect(order).toEqual(['hospitality', 'stagePlot', 'channels', 'backline', 'attachments', 'custom:a', 'custom:b']);
  const byId = Object.fromEntries(sections.map((s) => [s.id, s]));
  expect(order.map((id) => sectionLabel(id, byId))).toEqual(['Hospitality', 'Stage Plot', 'Channel List', 'Backline', 'Attachments', 'Custom section', 'Power']);
  expect(sectionLabel('other', byId)).toBe('other');
});

describe('cutting rich text between pages', () => {
  it.each([
    ['everything fits', 100, 80, [], 80],
    ['a blank row in the last 15 %', 1000, 3000, [900], 900],
    ['the nearest blank row wins', 1000, 3000, [880, 950], 950],
    ['a blank row too early', 1000, 3000, [800], 1000],
    ['no blank row', 1000, 3000, [], 1000],
    ['window limited to 120 rows', 2000, 5000, [1850], 2000],
  ])('%s', (_name, fit, remaining, blanks, cut) => {
    expect(sliceCut(fit, remaining, (row) => blanks.includes(row))).toBe(cut);
  });
});

it('40 channels span two pages', () => {
  const rows = channelRowPositions(40, 38);
  expect(rows[0]).toEqual({ page: 0, y: 38 });
  expect(rows.filter((r) => r.page === 0).length).toBeLessThan(40);
  expect(rows[39].page).toBe(1);
  expect(rows.find((r) => r.page === 1)?.y).toBe(20);
});

it.each([
  ['Nova', null, 'Nova_Rider.pdf'],
  ['', 'Given', 'Given_Rider.pdf'],
  [null, null, 'Rider_Rider.pdf'],
])('download name of %s', (artist, given, name) => {
  expect(riderPdfFileName(artist, given)).toBe(name);
});
