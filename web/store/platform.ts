// Where the store meets the desktop shell: the shell test and its SQL service. Set once at start-up (the
// defaults are the real shell); tests point them at a real SQLite file through a stand-in.
import { isDesktop } from '../foundation/native/desktopShell';
import { nativeSqlService, type SqlService } from './adapters/sqlService';
import { settable } from './settable';

export interface StorePlatform {
  isDesktop: () => boolean;
  sqlService: SqlService;
}

const defaults: StorePlatform = { isDesktop, sqlService: nativeSqlService };
const platform = settable(defaults);

export const configureStorePlatform = platform.configure;
export const storePlatform = platform.current;
export const resetStorePlatform = platform.reset;
