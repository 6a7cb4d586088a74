// What the administrators' diagnostics panel reports: the page context and the recent navigation.

export interface NavigationEntry {
  time: string;
  to: string;
  from: string;
}

export interface DiagnosticsContext {
  userId: string | null;
  email: string | null;
  role: string | null;
  tourId: string | null;
  artistId: string | null;
  artistName: string | null;
}

export function contextFromQuery(search: string, user: { id?: string; email?: string | null; role?: unknown } | null): DiagnosticsContext {
  const params = new URLSearchParams(search);
  return {
    userId: user?.id ?? null,
    email: user?.email ?? null,
    role: typeof user?.role === 'string' ? user.role : null,
    tourId: params.get('tourId') ?? params.get('id') ?? params.get('tour_id'),
    artistId: params.get('artist_id'),
    artistName: params.get('artistName'),
  };
}

/** Newest first, at most ten. */
export function recordNavigation(log: NavigationEntry[], to: string, time: string): NavigationEntry[] {
  const from = log[0]?.to ?? 'initial';
  return [{ time, to, from }, ...log].slice(0, 10);
}

export function diagnosticsReport(
  route: string,
  context: DiagnosticsContext,
  navigation: NavigationEntry[],
  lastError: { message: string; time: string; stack: string } | null,
): string {
  const { userId, tourId, artistId, artistName } = context;
  return JSON.stringify({ route, context: { userId, tourId, artistId, artistName }, navigation, lastError }, null, 2);
}
