// Types of rooms.mjs, for the TypeScript files that read it.
export declare const ROOMS: string[][];
export declare const ROUTE_TABLE: string[];
export declare const OUTSIDE_ROOMS: string[];
export declare const NOT_YET_IN_ORDER: { file: string; reaches: string[]; why: string }[];
export declare function roomOf(path: string): string | null;
export declare function levelOf(path: string): number;
export declare function targetOf(file: string, specifier: string): string | null;
export declare function upwardImport(file: string, specifier: string): { from: string | null; to: string | null; target: string } | null;
