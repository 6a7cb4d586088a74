// Where the store meets the desktop shell: the shell test and its SQL service. Set once at start-up (the
// defaults are the real shell); tests point them at a real SQLite file through a stand-in.
import { isDesktop } from '../backend/native';
import { nativeSqlService, type SqlService } from './adapters/sqlService';

export interface StorePlatform {
  isDesktop: () => boolean;
  sqlService: SqlService;
}

const defaults: StorePlatform = { isDesktop, sqlService: nativeSqlService };
let current: StorePlatform = { ...defaults };

export function configureStorePlatform(platform: Partial<StorePlatform>): void {
  current = { ...current, ...platform };
}

export function storePlatform(): StorePlatform {
  return current;
}

export function resetStorePlatform(): void {
  current = { ...defaults };
}
