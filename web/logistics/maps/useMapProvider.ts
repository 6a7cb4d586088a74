// What a map needs before it can draw: the map library and the tile service. A missing tile setting is
// answered as an error naming it; the library failing to load likewise.
import { useEffect, useState } from 'react';
import { loadLeaflet, type LeafletNamespace } from './loadLeaflet';
import { mapServiceSettings, missingMapSetting } from './mapSettings';

export const TILE_ATTRIBUTION = '© <a href="https://www.openstreetmap.org/copyright">OpenStreetMap</a>';

export interface MapProvider {
  leaflet: LeafletNamespace | null;
  tilesUrl: string;
  loading: boolean;
  error: string | null;
}

export function useMapProvider(): MapProvider {
  const tilesUrl = mapServiceSettings().mapTilesUrl;
  const [state, setState] = useState<{ leaflet: LeafletNamespace | null; error: string | null }>({ leaflet: null, error: null });
  useEffect(() => {
    if (!tilesUrl) return;
    let active = true;
    loadLeaflet().then(
      (leaflet) => active && setState({ leaflet, error: null }),
      (error: unknown) => active && setState({ leaflet: null, error: error instanceof Error ? error.message : String(error) }),
    );
    return () => {
      active = false;
    };
  }, [tilesUrl]);
  if (!tilesUrl) return { leaflet: null, tilesUrl, loading: false, error: missingMapSetting('mapTilesUrl') };
  return { leaflet: state.leaflet, tilesUrl, loading: !state.leaflet && !state.error, error: state.error };
}
