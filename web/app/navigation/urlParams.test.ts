import { afterEach, describe, expect, it } from 'vitest';
import { getTourIdFromUrl, getUrlParams, normalizeTourIdParam } from './urlParams';

describe('getUrlParams', () => {
  it.each([
    [{ hash: '#/tour-budget?tour_id=7', search: '?id=1' }, 'tour_id=7'],
    [{ hash: '#/tour-budget', search: '?id=1' }, 'id=1'],
    [{ hash: '', search: '' }, ''],
    [{ hash: '#/a?x=1?y=2', search: '' }, 'x=1%3Fy%3D2'],
  ])('%j reads %s', (location, query) => {
    expect(getUrlParams(location).toString()).toBe(query);
  });
});

describe('getTourIdFromUrl', () => {
  it.each([
    ['?tourId=1&id=2', '1'],
    ['?tourid=3', '3'],
    ['?tour_id=4&tour=5', '4'],
    ['?id=6', '6'],
    ['?tour=8', '8'],
    ['?tourId=&tour=9', '9'],
    ['?artist_id=1', undefined],
  ])('%s → %s', (search, id) => {
    expect(getTourIdFromUrl({ hash: '', search })).toBe(id);
  });
});

describe('normalizeTourIdParam', () => {
  afterEach(() => window.history.replaceState(null, '', '/'));

  it('moves a desktop hash query id under tourId in place', () => {
    window.history.replaceState(null, '', '/#/tour-budget?tour_id=7&tab=lines');
    const entries = window.history.length;
    normalizeTourIdParam();
    expect(window.location.hash).toBe('#/tour-budget?tab=lines&tourId=7');
    expect(window.history.length).toBe(entries);
    expect(getTourIdFromUrl()).toBe('7');
  });

  it('works on the location query in a browser and drops every other spelling', () => {
    window.history.replaceState(null, '', '/tour-budget?id=5&tour=5&date=2025-01-01');
    normalizeTourIdParam();
    expect(window.location.pathname + window.location.search).toBe('/tour-budget?date=2025-01-01&tourId=5');
  });

  it('leaves an address that already has tourId, or no id at all', () => {
    window.history.replaceState(null, '', '/tour-budget?tourId=1&id=2');
    normalizeTourIdParam();
    expect(window.location.search).toBe('?tourId=1&id=2');
    window.history.replaceState(null, '', '/tour-budget?x=1');
    normalizeTourIdParam();
    expect(window.location.search).toBe('?x=1');
  });
});
