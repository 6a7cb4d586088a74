// Where the maps take their tiles from: the backend's "maps-config" answer (the maps provider's tile address,
// its attribution and key). Asked once per page life and shared by every map; a failure is answered to the
// callers waiting for it and the next map asks again.
import { notSetUpText } from '../../foundation/feedback/providerSetup';
import { invokeEdgeFunction, type EdgeFunctionAnswer } from '../../backend/edgeFunctionInvoker';

export interface MapTiles {
  /** A tile address template with {z}, {x} and {y} (and {apiKey} where the provider wants its key there). */
  tileUrl: string;
  attribution: string;
  apiKey: string;
}

type Invoke = (name: string, body: Record<string, unknown>) => Promise<EdgeFunctionAnswer<unknown>>;

const textOf = (value: unknown): string => (typeof value === 'string' ? value.trim() : '');

async function fetchMapTiles(invoke: Invoke): Promise<MapTiles> {
  const { data, error } = await invoke('maps-config', {});
  // A server without a maps provider says so in its own sentence; other failures name the call.
  if (error) throw new Error(notSetUpText(error) ?? 'maps-config: ' + (error.message || 'invoke failed'));
  const answer = (data ?? {}) as Record<string, unknown>;
  const tileUrl = textOf(answer.tileUrl);
  if (!tileUrl) throw new Error('maps-config returned no tile address');
  return { tileUrl, attribution: textOf(answer.attribution), apiKey: textOf(answer.apiKey) };
}

export function createMapTilesLoader(invoke: Invoke): () => Promise<MapTiles> {
  let shared: Promise<MapTiles> | null = null;
  return () => {
    shared ??= fetchMapTiles(invoke).catch((error: unknown) => {
      shared = null;
      throw error;
    });
    return shared;
  };
}

export const loadMapTiles = createMapTilesLoader((name, body) => invokeEdgeFunction(name, body));
