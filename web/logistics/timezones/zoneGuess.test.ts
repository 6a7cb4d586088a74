import { afterEach, describe, expect, it, vi } from 'vitest';
import { detectZoneAbbreviation, guessZoneAbbreviation } from './zoneGuess';

afterEach(() => {
  vi.restoreAllMocks();
});

describe('guessZoneAbbreviation', () => {
  it.each([
    ['Washington DC', 'EST'],
    ['Seattle, Washington', 'PST'],
    ['Toronto, Ontario', null], // "rio" inside "Ontario" is no match
    ['Indianapolis', null], // nor "india" inside it
    ['Rio de Janeiro', 'BRT'],
    ['O2 Arena, London', 'GMT'],
    ['Leeds, UK', 'GMT'], // " uk" with its blank
    ['Ukraine', 'EET'], // no blank before "uk", so the later rule
    ['Brooklyn, New York', 'EST'],
    ['MUNICH', 'CET'],
    ['Zürich', null], // "zurich" is not written with the umlaut
    ['Tokyo Dome', 'JST'],
    ['Hong Kong', 'HKT'],
    ['Buenos Aires', 'ART'],
    ['', null],
    [null, null],
  ])('%s → %s', (location, abbreviation) => {
    expect(guessZoneAbbreviation(location)).toBe(abbreviation);
  });
});

describe('detectZoneAbbreviation', () => {
  it('answers a quick guess without asking the assistant', async () => {
    const ask = vi.fn();
    vi.spyOn(console, 'info').mockImplementation(() => undefined);
    expect(await detectZoneAbbreviation('Chicago, IL', ask)).toBe('CST');
    expect(ask).not.toHaveBeenCalled();
    expect(console.info).toHaveBeenCalledWith('[Timezones] Quick timezone guess:', 'CST');
  });

  it('asks the assistant, with internet context and an answer schema, when no rule fits', async () => {
    const ask = vi.fn().mockResolvedValue({ timezone: 'EST' });
    expect(await detectZoneAbbreviation('Toronto, Ontario', ask)).toBe('EST');
    expect(ask).toHaveBeenCalledWith({
      prompt: 'What timezone is this location in? Return only the timezone abbreviation (e.g., EST, PST, CET, JST).\nLocation: Toronto, Ontario',
      add_context_from_internet: true,
      response_json_schema: { type: 'object', properties: { timezone: { type: 'string' } } },
    });
  });

  it.each([
    ['an answer without a zone', () => Promise.resolve({})],
    ['an empty answer', () => Promise.resolve(null)],
    ['a zone that is not text', () => Promise.resolve({ timezone: 5 })],
  ])('answers null for %s', async (_case, answer) => {
    expect(await detectZoneAbbreviation('Reykjavik', answer)).toBeNull();
  });

  it('answers null and logs when the assistant fails', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    expect(await detectZoneAbbreviation('Reykjavik', () => Promise.reject(new Error('offline')))).toBeNull();
    expect(warn).toHaveBeenCalledWith('[Timezones] Failed to detect timezone:', 'offline');
  });

  it('does not ask for an empty location', async () => {
    const ask = vi.fn();
    expect(await detectZoneAbbreviation('  ', ask)).toBeNull();
    expect(ask).not.toHaveBeenCalled();
  });
});
