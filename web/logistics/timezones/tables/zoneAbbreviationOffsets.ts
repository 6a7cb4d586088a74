// The zone abbreviations a travel leg may carry, each standing for one fixed offset from UTC in hours. A
// summer-time abbreviation is its own entry. "AST" is Arabia Standard Time (+3), "IST" India Standard Time
// (+5.5), "CST" North-American Central Standard Time (-6) and "CST-CN" China Standard Time (+8).
import { tableFromGroups } from './tableFromGroups';

/** Offset from UTC in hours by abbreviation (upper case as written). */
export const ZONE_ABBREVIATION_OFFSETS: ReadonlyMap<string, number> = tableFromGroups<number>([
  [-10, ['HST']],
  [-9, ['AKST']],
  [-8, ['PST', 'AKDT']],
  [-7, ['MST', 'PDT']],
  [-6, ['CST', 'MDT']],
  [-5, ['EST', 'CDT', 'COT', 'PET', 'ECT']],
  [-4, ['EDT', 'CLT', 'VET']],
  [-3, ['ADT', 'BRT', 'ART']],
  [0, ['UTC', 'GMT', 'WET']],
  [1, ['CET', 'BST', 'WEST', 'WAT']],
  [2, ['CEST', 'EET', 'SAST', 'CAT']],
  [3, ['EEST', 'TRT', 'MSK', 'EAT', 'AST']],
  [3.5, ['IRST']],
  [4, ['GST']],
  [4.5, ['AFT']],
  [5, ['PKT']],
  [5.5, ['IST']],
  [5.75, ['NPT']],
  [7, ['ICT', 'WIB']],
  [8, ['WITA', 'SGT', 'MYT', 'PHT', 'HKT', 'CST-CN', 'AWST']],
  [9, ['WIT', 'JST', 'KST']],
  [9.5, ['ACST']],
  [10, ['AEST']],
  [10.5, ['ACDT']],
  [11, ['AEDT']],
  [12, ['NZST', 'FJT']],
  [13, ['NZDT']],
]);

/** The same abbreviations sorted as texts ("CST-CN" follows "CST"): the pick list of every zone field. */
export const ZONE_ABBREVIATIONS: readonly string[] = [...ZONE_ABBREVIATION_OFFSETS.keys()].sort();
