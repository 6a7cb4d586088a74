// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { AIRPORT_UTC_OFFSETS } from './airportOffsets';
import { CITY_ZONE_OVERRIDES } from './cityZoneOverrides';
import { COUNTRY_ALIASES } from './countryAliases';
import { COUNTRY_ZONES } from './countryZones';
import { QUICK_ZONE_GUESSES } from './quickZoneGuesses';
import { tableFromGroups } from './tableFromGroups';
import { ZONE_ABBREVIATION_NAMES } from './zoneAbbreviationNames';
import { ZONE_ABBREVIATION_OFFSETS, ZONE_ABBREVIATIONS } from './zoneAbbreviationOffsets';
import { ZONE_LOOKUP_CANDIDATES } from './zoneLookupCandidates';

const cityKeyCount = [...CITY_ZONE_OVERRIDES.values()].reduce((sum, cities) => sum + cities.size, 0);

describe('zone tables', () => {
  it.each([
    ['zone abbreviations', ZONE_ABBREVIATION_OFFSETS.size, 60],
    ['sorted abbreviations', new Set(ZONE_ABBREVIATIONS).size, 60],
    ['airports', AIRPORT_UTC_OFFSETS.size, 215],
    ['country aliases', COUNTRY_ALIASES.size, 104],
    ['override countries', CITY_ZONE_OVERRIDES.size, 31],
    ['override cities', cityKeyCount, 105],
    ['single-zone countries', COUNTRY_ZONES.size, 58],
    ['named zones', ZONE_ABBREVIATION_NAMES.size, 63],
    ['lookup candidates', new Set(ZONE_LOOKUP_CANDIDATES).size, 48],
    ['quick guess rules', QUICK_ZONE_GUESSES.length, 18],
    ['quick guess texts', QUICK_ZONE_GUESSES.reduce((sum, rule) => sum + rule.texts.length, 0), 107],
  ])('%s: %i entries', (_name, count, expected) => {
    expect(count).toBe(expected);
  });

  it.each([
    ['HST', -10], ['AKDT', -8], ['CST', -6], ['ECT', -5], ['VET', -4], ['ART', -3], ['WET', 0], ['WAT', 1],
    ['CAT', 2], ['AST', 3], ['IRST', 3.5], ['AFT', 4.5], ['IST', 5.5], ['NPT', 5.75], ['CST-CN', 8], ['AWST', 8],
    ['ACST', 9.5], ['ACDT', 10.5], ['NZDT', 13],
  ])('abbreviation %s is %d hours from UTC', (abbreviation, hours) => {
    expect(ZONE_ABBREVIATION_OFFSETS.get(abbreviation)).toBe(hours);
  });

  it('sorts the abbreviations as texts, so CST-CN follows CST', () => {
    expect(ZONE_ABBREVIATIONS.slice(ZONE_ABBREVIATIONS.indexOf('CST'), ZONE_ABBREVIATIONS.indexOf('CST') + 2)).toEqual(['CST', 'CST-CN']);
    expect(ZONE_ABBREVIATIONS[0]).toBe('ACDT');
    expect(ZONE_ABBREVIATIONS.at(-1)).toBe('WITA');
  });

  it.each([
    ['LHR', 0], ['GLA', 0], ['JFK', -5], ['LAX', -8], ['MEX', -6], ['KTM', 5.75], ['ADL', 9.5], ['DRW', 9.5],
    ['DEL', 5.5], ['ABV', 1], ['SUV', 12], ['HKT', 7], ['IST', 3],
  ])('airport %s is %d hours from UTC', (code, hours) => {
    expect(AIRPORT_UTC_OFFSETS.get(code)).toBe(hours);
  });

  it.each([
    ['UK', 'GB'], ['NORTHERN IRELAND', 'GB'], ['UNITED STATES OF AMERICA', 'US'], ['GER', 'DE'], ['HOLLAND', 'NL'],
    ['CZECHIA', 'CZ'], ['KOREA, REPUBLIC OF', 'KR'], ['ZAF', 'ZA'],
  ])('country text %s is %s', (text, code) => {
    expect(COUNTRY_ALIASES.get(text)).toBe(code);
  });

  it.each([
    ['CA', 'montreal', 'America/Montreal'], ['US', 'nyc', 'America/New_York'], ['US', 'salt lake city', 'America/Denver'],
    ['US', 'honolulu', 'Pacific/Honolulu'], ['CH', 'zurich', 'Europe/Zurich'], ['BR', 'são paulo', 'America/Sao_Paulo'],
    ['BR', 'sao paulo', 'America/Sao_Paulo'], ['AR', 'buenos aires', 'America/Argentina/Buenos_Aires'],
    ['MX', 'tijuana', 'America/Tijuana'], ['ZA', 'cape town', 'Africa/Johannesburg'], ['AU', 'perth', 'Australia/Perth'],
  ])('override %s %s is %s', (country, city, zone) => {
    expect(CITY_ZONE_OVERRIDES.get(country)?.get(city)).toBe(zone);
  });

  it.each([
    ['GB', 'Europe/London'], ['UK', 'Europe/London'], ['IS', 'Atlantic/Reykjavik'], ['UA', 'Europe/Kiev'],
    ['VN', 'Asia/Ho_Chi_Minh'], ['KE', 'Africa/Nairobi'], ['US', undefined], ['UNITED KINGDOM', undefined],
  ])('country code %s lies in %s', (code, zone) => {
    expect(COUNTRY_ZONES.get(code)).toBe(zone);
  });

  it.each([
    ['America/Indiana/Indianapolis', 'EST', 'EDT'], ['America/Phoenix', 'MST', 'MST'], ['America/Halifax', 'AST', 'ADT'],
    ['America/St_Johns', 'NST', 'NDT'], ['Europe/Dublin', 'GMT', 'IST'], ['Europe/Copenhagen', 'CET', 'CEST'],
    ['Asia/Taipei', 'CST', 'CST'], ['America/Santiago', 'CLT', 'CLST'], ['Africa/Lagos', 'WAT', 'WAT'],
  ])('zone %s is %s in standard and %s in summer time', (zone, standard, summer) => {
    expect(ZONE_ABBREVIATION_NAMES.get(zone)).toEqual({ standard, summer });
  });

  it('tries the lookup candidates in their order', () => {
    expect(ZONE_LOOKUP_CANDIDATES.slice(0, 4)).toEqual(['America/New_York', 'America/Chicago', 'America/Denver', 'America/Los_Angeles']);
    expect(ZONE_LOOKUP_CANDIDATES.indexOf('America/Mexico_City')).toBe(9);
    expect(ZONE_LOOKUP_CANDIDATES.at(-1)).toBe('Africa/Cairo');
  });

  it('keeps the quick guess rules in order, with the blank before "uk"', () => {
    expect(QUICK_ZONE_GUESSES.map((rule) => rule.abbreviation)).toEqual([
      'EST', 'CST', 'MST', 'PST', 'GMT', 'CET', 'EET', 'JST', 'KST', 'HKT', 'SGT', 'ICT', 'IST', 'GST', 'AEST', 'NZST', 'BRT', 'ART',
    ]);
    expect(QUICK_ZONE_GUESSES[4].texts).toContain(' uk');
    expect(QUICK_ZONE_GUESSES[5].texts.at(-1)).toBe('czech');
  });

  it('refuses a key given twice with different values', () => {
    expect(() => tableFromGroups([[1, ['A']], [2, ['A']]])).toThrow(/A has two values/);
    expect(tableFromGroups([[0, ['GLA']], [0, ['GLA']]]).size).toBe(1);
  });
});
