// @vitest-environment node
import { createServer, type Server } from 'node:http';
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import { createGeocoder, GEOCODE_TIME_LIMIT_MS, geocodeVariants } from './geocodeAddress';

describe('geocodeVariants', () => {
  it.each([
    ['Flat 2, 10 High Street, Leeds', ['Flat 2, 10 High Street, Leeds', '10 High Street, Leeds']],
    ['Studio B, 7 Mill Road, Hove, UK', ['Studio B, 7 Mill Road, Hove, UK', '7 Mill Road, Hove, UK', 'Hove, UK']],
    ['12, 3, Long Lane, York', ['12, 3, Long Lane, York', '3, Long Lane, York', '12, Long Lane, York', 'Long Lane, York']],
    ['12, 3, High St, London', ['12, 3, High St, London', '3, High St, London', '12, High St, London', 'High St, London']],
    [
      'Flat 2, 10 Downing Street, Westminster, London',
      ['Flat 2, 10 Downing Street, Westminster, London', '10 Downing Street, Westminster, London', 'Westminster, London'],
    ],
    ['  Hall 1, Berlin  ', ['Hall 1, Berlin', 'Berlin']],
    ['Royal Albert Hall', ['Royal Albert Hall']],
    [',Leeds,', [',Leeds,']],
  ])('%s → %j', (address, variants) => {
    expect(geocodeVariants(address)).toEqual(variants);
  });

  it('drops a flat number written after the house number', () => {
    expect(geocodeVariants('Unit 9, 12, 3, Long Lane')).toContain('12, Long Lane');
  });
});

describe('geocodeAddress against a loopback geocoder', () => {
  let server: Server;
  let base = '';
  const asked: string[] = [];
  const hungUp: string[] = [];
  const known: Record<string, unknown> = {
    'high street, leeds': [{ lat: '53.79', lon: '-1.54' }],
    'bad, answer': [{ lat: 'x', lon: '1' }],
  };

  beforeAll(async () => {
    server = createServer((request, response) => {
      const query = new URL(request.url ?? '/', 'http://x').searchParams;
      asked.push(query.get('q') ?? '');
      if (query.get('q')?.startsWith('Hang')) {
        request.on('close', () => hungUp.push(query.get('q') ?? ''));
        return;
      }
      if (query.get('q') === 'Broken') {
        response.writeHead(500).end();
        return;
      }
      response.writeHead(200, { 'content-type': 'application/json' });
      response.end(JSON.stringify(known[(query.get('q') ?? '').toLowerCase()] ?? []));
    });
    await new Promise<void>((done) => server.listen(0, '127.0.0.1', done));
    const address = server.address();
    base = `http://127.0.0.1:${typeof address === 'object' && address ? address.port : 0}/search`;
  });
  afterAll(() => new Promise<void>((done) => server.close(() => done())));

  it('tries the variants in turn, answers the first hit and caches hits and misses', async () => {
    const geocoder = createGeocoder({ url: () => base });
    asked.length = 0;
    expect(await geocoder.geocodeAddress('Flat 2, High Street, Leeds')).toEqual({ lat: 53.79, lng: -1.54 });
    expect(asked).toEqual(['Flat 2, High Street, Leeds', 'High Street, Leeds']);
    expect(await geocoder.geocodeAddress('  flat 2,   HIGH street, leeds ')).toEqual({ lat: 53.79, lng: -1.54 });
    expect(await geocoder.geocodeAddress('Nowhere Lane')).toBeNull();
    expect(await geocoder.geocodeAddress('Broken')).toBeNull();
    expect(await geocoder.geocodeAddress('Bad, answer')).toBeNull();
    const before = asked.length;
    expect(await geocoder.geocodeAddress('nowhere lane')).toBeNull();
    expect(asked.length).toBe(before);
  });

  it.each([[''], ['   '], [42], [null]])('answers null for %j without asking', async (address) => {
    asked.length = 0;
    expect(await createGeocoder({ url: () => base }).geocodeAddress(address)).toBeNull();
    expect(asked).toEqual([]);
  });

  it('asks nothing while no geocoder is configured and says so once', async () => {
    asked.length = 0;
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const geocoder = createGeocoder({ url: () => '' });
    expect(await geocoder.geocodeAddress('High Street, Leeds')).toBeNull();
    expect(await geocoder.geocodeAddress('Mill Road, Hove')).toBeNull();
    expect(asked).toEqual([]);
    expect(warn.mock.calls.filter(([line]) => String(line).includes('TOURVANE_GEOCODER_URL'))).toHaveLength(1);
    warn.mockRestore();
  });

  it('gives up on a geocoder that never answers once the one time limit is spent, aborting the request', async () => {
    expect(GEOCODE_TIME_LIMIT_MS).toBe(8000);
    asked.length = 0;
    const geocoder = createGeocoder({ url: () => base, timeLimitMs: 200 });
    expect(await geocoder.geocodeAddress('Hang 1, Hang Street, Leeds')).toBeNull();
    expect(asked).toEqual(['Hang 1, Hang Street, Leeds']);
    await vi.waitFor(() => expect(hungUp).toContain('Hang 1, Hang Street, Leeds'));
    expect(await geocoder.geocodeAddress('Hang 1, Hang Street, Leeds')).toBeNull();
    expect(asked).toHaveLength(1);
  });
});
