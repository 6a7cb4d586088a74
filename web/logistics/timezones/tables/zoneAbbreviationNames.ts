// The names IANA zones go by in standard and in summer time (the same name twice for zones without summer
// time). The letters are not those of the offset table: Halifax's "AST" is -4, Dublin's summer "IST" is +1 and
// Shanghai's "CST" is +8.
import { tableFromGroups } from './tableFromGroups';

export interface ZoneNames {
  standard: string;
  summer: string;
}

export const ZONE_ABBREVIATION_NAMES: ReadonlyMap<string, ZoneNames> = tableFromGroups<ZoneNames>([
  [
    { standard: 'EST', summer: 'EDT' },
    [
      'America/New_York', 'America/Toronto', 'America/Montreal', 'America/Detroit', 'America/Indiana/Indianapolis',
    ],
  ],
  [{ standard: 'CST', summer: 'CDT' }, ['America/Chicago', 'America/Winnipeg', 'America/Mexico_City']],
  [{ standard: 'MST', summer: 'MDT' }, ['America/Denver', 'America/Edmonton']],
  [{ standard: 'MST', summer: 'MST' }, ['America/Phoenix']],
  [{ standard: 'PST', summer: 'PDT' }, ['America/Los_Angeles', 'America/Vancouver', 'America/Tijuana']],
  [{ standard: 'AKST', summer: 'AKDT' }, ['America/Anchorage']],
  [{ standard: 'HST', summer: 'HST' }, ['Pacific/Honolulu']],
  [{ standard: 'AST', summer: 'ADT' }, ['America/Halifax']],
  [{ standard: 'NST', summer: 'NDT' }, ['America/St_Johns']],
  [{ standard: 'GMT', summer: 'BST' }, ['Europe/London']],
  [{ standard: 'GMT', summer: 'IST' }, ['Europe/Dublin']],
  [{ standard: 'WET', summer: 'WEST' }, ['Europe/Lisbon']],
  [
    { standard: 'CET', summer: 'CEST' },
    [
      'Europe/Paris', 'Europe/Berlin', 'Europe/Madrid', 'Europe/Rome', 'Europe/Amsterdam', 'Europe/Brussels',
      'Europe/Vienna', 'Europe/Zurich', 'Europe/Prague', 'Europe/Warsaw', 'Europe/Stockholm', 'Europe/Oslo',
      'Europe/Copenhagen',
    ],
  ],
  [{ standard: 'EET', summer: 'EEST' }, ['Europe/Helsinki', 'Europe/Athens', 'Europe/Bucharest', 'Africa/Cairo']],
  [{ standard: 'TRT', summer: 'TRT' }, ['Europe/Istanbul']],
  [{ standard: 'MSK', summer: 'MSK' }, ['Europe/Moscow']],
  [{ standard: 'JST', summer: 'JST' }, ['Asia/Tokyo']],
  [{ standard: 'KST', summer: 'KST' }, ['Asia/Seoul']],
  [{ standard: 'CST', summer: 'CST' }, ['Asia/Shanghai', 'Asia/Taipei']],
  [{ standard: 'HKT', summer: 'HKT' }, ['Asia/Hong_Kong']],
  [{ standard: 'SGT', summer: 'SGT' }, ['Asia/Singapore']],
  [{ standard: 'ICT', summer: 'ICT' }, ['Asia/Bangkok']],
  [{ standard: 'WIB', summer: 'WIB' }, ['Asia/Jakarta']],
  [{ standard: 'PHT', summer: 'PHT' }, ['Asia/Manila']],
  [{ standard: 'IST', summer: 'IST' }, ['Asia/Kolkata']],
  [{ standard: 'GST', summer: 'GST' }, ['Asia/Dubai']],
  [{ standard: 'AEST', summer: 'AEDT' }, ['Australia/Sydney', 'Australia/Melbourne']],
  [{ standard: 'AEST', summer: 'AEST' }, ['Australia/Brisbane']],
  [{ standard: 'ACST', summer: 'ACDT' }, ['Australia/Adelaide']],
  [{ standard: 'AWST', summer: 'AWST' }, ['Australia/Perth']],
  [{ standard: 'NZST', summer: 'NZDT' }, ['Pacific/Auckland']],
  [{ standard: 'BRT', summer: 'BRT' }, ['America/Sao_Paulo']],
  [{ standard: 'ART', summer: 'ART' }, ['America/Argentina/Buenos_Aires']],
  [{ standard: 'CLT', summer: 'CLST' }, ['America/Santiago']],
  [{ standard: 'PET', summer: 'PET' }, ['America/Lima']],
  [{ standard: 'SAST', summer: 'SAST' }, ['Africa/Johannesburg']],
  [{ standard: 'WAT', summer: 'WAT' }, ['Africa/Lagos']],
]);
