// Major tour cities per country code with their IANA zone, consulted before the world-cities data. Keys are
// the city in lower case, mostly without accents (a few keep them, as people type them).
import { tableFromGroups } from './tableFromGroups';

export const CITY_ZONE_OVERRIDES: ReadonlyMap<string, ReadonlyMap<string, string>> = new Map([
  [
    'CA',
    tableFromGroups<string>([
      ['America/Montreal', ['montreal']],
      ['America/Toronto', ['toronto', 'ottawa']],
      ['America/Vancouver', ['vancouver']],
      ['America/Edmonton', ['calgary', 'edmonton']],
      ['America/Winnipeg', ['winnipeg']],
      ['America/Halifax', ['halifax']],
    ]),
  ],
  [
    'US',
    tableFromGroups<string>([
      [
        'America/New_York',
        [
          'new york', 'new york city', 'nyc', 'brooklyn', 'boston', 'philadelphia', 'washington', 'atlanta', 'miami',
          'orlando',
        ],
      ],
      ['America/Chicago', ['chicago', 'nashville', 'austin', 'dallas', 'houston', 'minneapolis']],
      ['America/Denver', ['denver', 'salt lake city']],
      ['America/Phoenix', ['phoenix']],
      ['America/Los_Angeles', ['los angeles', 'san francisco', 'seattle', 'portland', 'san diego', 'las vegas']],
      ['America/Anchorage', ['anchorage']],
      ['Pacific/Honolulu', ['honolulu']],
    ]),
  ],
  [
    'GB',
    tableFromGroups<string>([
      ['Europe/London', ['london', 'manchester', 'birmingham', 'glasgow', 'edinburgh', 'cardiff', 'belfast']],
    ]),
  ],
  [
    'IE',
    tableFromGroups<string>([
      ['Europe/Dublin', ['dublin']],
    ]),
  ],
  [
    'FR',
    tableFromGroups<string>([
      ['Europe/Paris', ['paris', 'lyon', 'marseille', 'bordeaux', 'nice']],
    ]),
  ],
  [
    'DE',
    tableFromGroups<string>([
      ['Europe/Berlin', ['berlin', 'munich', 'hamburg', 'cologne', 'frankfurt']],
    ]),
  ],
  [
    'ES',
    tableFromGroups<string>([
      ['Europe/Madrid', ['madrid', 'barcelona', 'valencia', 'seville']],
    ]),
  ],
  [
    'IT',
    tableFromGroups<string>([
      ['Europe/Rome', ['rome', 'milan', 'naples', 'florence']],
    ]),
  ],
  [
    'NL',
    tableFromGroups<string>([
      ['Europe/Amsterdam', ['amsterdam', 'rotterdam']],
    ]),
  ],
  [
    'BE',
    tableFromGroups<string>([
      ['Europe/Brussels', ['brussels', 'antwerp']],
    ]),
  ],
  [
    'PT',
    tableFromGroups<string>([
      ['Europe/Lisbon', ['lisbon', 'porto']],
    ]),
  ],
  [
    'CH',
    tableFromGroups<string>([
      ['Europe/Zurich', ['zurich', 'geneva']],
    ]),
  ],
  [
    'AT',
    tableFromGroups<string>([
      ['Europe/Vienna', ['vienna', 'salzburg']],
    ]),
  ],
  [
    'DK',
    tableFromGroups<string>([
      ['Europe/Copenhagen', ['copenhagen']],
    ]),
  ],
  [
    'SE',
    tableFromGroups<string>([
      ['Europe/Stockholm', ['stockholm', 'gothenburg']],
    ]),
  ],
  [
    'NO',
    tableFromGroups<string>([
      ['Europe/Oslo', ['oslo', 'bergen']],
    ]),
  ],
  [
    'FI',
    tableFromGroups<string>([
      ['Europe/Helsinki', ['helsinki']],
    ]),
  ],
  [
    'PL',
    tableFromGroups<string>([
      ['Europe/Warsaw', ['warsaw', 'krakow']],
    ]),
  ],
  [
    'CZ',
    tableFromGroups<string>([
      ['Europe/Prague', ['prague']],
    ]),
  ],
  [
    'JP',
    tableFromGroups<string>([
      ['Asia/Tokyo', ['tokyo', 'osaka', 'kyoto']],
    ]),
  ],
  [
    'KR',
    tableFromGroups<string>([
      ['Asia/Seoul', ['seoul']],
    ]),
  ],
  [
    'CN',
    tableFromGroups<string>([
      ['Asia/Shanghai', ['beijing', 'shanghai', 'guangzhou']],
    ]),
  ],
  [
    'HK',
    tableFromGroups<string>([
      ['Asia/Hong_Kong', ['hong kong']],
    ]),
  ],
  [
    'SG',
    tableFromGroups<string>([
      ['Asia/Singapore', ['singapore']],
    ]),
  ],
  [
    'TH',
    tableFromGroups<string>([
      ['Asia/Bangkok', ['bangkok']],
    ]),
  ],
  [
    'AU',
    tableFromGroups<string>([
      ['Australia/Sydney', ['sydney']],
      ['Australia/Melbourne', ['melbourne']],
      ['Australia/Brisbane', ['brisbane']],
      ['Australia/Perth', ['perth']],
      ['Australia/Adelaide', ['adelaide']],
    ]),
  ],
  [
    'NZ',
    tableFromGroups<string>([
      ['Pacific/Auckland', ['auckland', 'wellington']],
    ]),
  ],
  [
    'BR',
    tableFromGroups<string>([
      ['America/Sao_Paulo', ['sao paulo', 'são paulo', 'rio de janeiro']],
    ]),
  ],
  [
    'AR',
    tableFromGroups<string>([
      ['America/Argentina/Buenos_Aires', ['buenos aires']],
    ]),
  ],
  [
    'MX',
    tableFromGroups<string>([
      ['America/Mexico_City', ['mexico city']],
      ['America/Tijuana', ['tijuana']],
    ]),
  ],
  [
    'ZA',
    tableFromGroups<string>([
      ['Africa/Johannesburg', ['johannesburg', 'cape town']],
    ]),
  ],
]);
