// Module access as the app folder needs it. Stand-in until web/backend's permission services export
// `resolveModuleAccessBatch`: it refuses, and every caller keeps its default (for the back button,
// the tour dashboard).

export interface ModuleAccessResult {
  allowed?: unknown;
  reason?: string;
  module?: string;
}

export async function resolveModuleAccessBatch(
  _userId: string,
  _artistName: string,
  _tourId: string,
  _moduleKeys: readonly string[],
): Promise<Record<string, ModuleAccessResult>> {
  throw new Error('Module access cannot be resolved in this build yet');
}
