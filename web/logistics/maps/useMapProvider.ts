// What a map needs before it can draw: the map library and the tiles of the maps provider (from the backend).
// Either failing is answered as an error with its message.
import { useEffect, useState } from 'react';
import { loadLeaflet, type LeafletNamespace } from './loadLeaflet';
import { loadMapTiles, type MapTiles } from './mapsConfig';

export interface MapProvider {
  leaflet: LeafletNamespace | null;
  tiles: MapTiles | null;
  loading: boolean;
  error: string | null;
}

const messageOf = (error: unknown) => (error instanceof Error ? error.message : String(error));

export function useMapProvider(): MapProvider {
  const [state, setState] = useState<Omit<MapProvider, 'loading'>>({ leaflet: null, tiles: null, error: null });
  useEffect(() => {
    let active = true;
    Promise.all([loadLeaflet(), loadMapTiles()]).then(
      ([leaflet, tiles]) => active && setState({ leaflet, tiles, error: null }),
      (error: unknown) => {
        console.error('[maps] could not load the map:', messageOf(error));
        if (active) setState({ leaflet: null, tiles: null, error: messageOf(error) });
      },
    );
    return () => {
      active = false;
    };
  }, []);
  return { ...state, loading: !state.leaflet && !state.error };
}

/** The tile layer of a map, with the provider's attribution and key. */
export function addTileLayer(L: LeafletNamespace, map: import('leaflet').Map, tiles: MapTiles): void {
  L.tileLayer(tiles.tileUrl, { attribution: tiles.attribution, apiKey: tiles.apiKey } as import('leaflet').TileLayerOptions).addTo(map);
}
