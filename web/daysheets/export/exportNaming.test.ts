// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { dayFileName, daysFileName } from './exportFileName';
import { pageOffsets, placeOnPage } from './pdfPages';

describe('day-sheet file names', () => {
  it.each([
    [{ name: 'AC/DC Arena', date: '2025-06-14' }, 'A', 'T', 'AC-DC Arena - 2025-06-14.pdf'],
    [{ name: '', date: '2025-06-14' }, 'The Band', 'Spring', 'The Band - Spring - 2025-06-14.pdf'],
    [{ name: null, date: '2025-06-14' }, '', null, 'Artist - Tour - 2025-06-14.pdf'],
    [{ name: 'a\\b?c%d*e:f|g"h<i>', date: '2025-01-02' }, 'A', 'T', 'a-b-c-d-e-f-g-h-i- - 2025-01-02.pdf'],
    [{ name: 'Club', date: null }, 'A', 'T', 'Club - 2026-01-05.pdf'],
  ])('%j', (day, artist, tour, expected) => {
    expect(dayFileName(day, artist, tour, '2026-01-05')).toBe(expected);
  });
  it('names several days after the artist and tour', () => {
    expect(daysFileName('AC/DC', 'Rock: Tour')).toBe('AC-DC - Rock- Tour - Day Sheets.pdf');
    expect(daysFileName(null, '')).toBe('Artist - Tour - Day Sheets.pdf');
  });
});

describe('page slicing', () => {
  it.each([
    [100, [6]],
    [285, [6]],
    [286, [6, -279]],
    [712.5, [6, -279, -564]],
  ])('an image %f mm tall', (height, offsets) => {
    expect(pageOffsets(height)).toEqual(offsets);
  });
  it('shows every millimetre of a 2.5-page picture exactly once', () => {
    const height = 2.5 * 285;
    const shown = pageOffsets(height).map((y) => [6 - y, 6 - y + 285]);
    expect(shown).toHaveLength(3);
    for (let index = 1; index < shown.length; index++) expect(shown[index][0]).toBe(shown[index - 1][1]);
    expect(shown[0][0]).toBe(0);
    expect(shown.at(-1)![1]).toBeGreaterThanOrEqual(height);
  });
  it('places a link on the page that holds it', () => {
    expect(placeOnPage(0, 0)).toEqual({ page: 1, x: 6, y: 6 });
    expect(placeOnPage(397, 794 * 2)).toMatchObject({ page: 2, x: 6 + 99 });
  });
});
