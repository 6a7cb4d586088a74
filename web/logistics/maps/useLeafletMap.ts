// A Leaflet map drawn into an element: the provider's tiles, one layer group the caller redraws, and the map told
// its real size whenever its area settles or changes. Made once per element and tile address; removed with them.
import { useEffect, useRef, type RefObject } from 'react';
import type { LeafletNamespace } from './loadLeaflet';
import type { MapTiles } from './mapsConfig';
import { addTileLayer } from './useMapProvider';

export interface MapStart {
  lat: number;
  lng: number;
  zoom: number;
}

export function useLeafletMap(element: RefObject<HTMLDivElement | null>, L: LeafletNamespace | null, tiles: MapTiles | null, start: MapStart) {
  const mapRef = useRef<import('leaflet').Map | null>(null);
  const layerRef = useRef<import('leaflet').LayerGroup | null>(null);
  const { lat, lng, zoom } = start;
  useEffect(() => {
    if (!L || !tiles || !element.current) return;
    const map = L.map(element.current, { zoomControl: true, attributionControl: true }).setView([lat, lng], zoom);
    addTileLayer(L, map, tiles);
    mapRef.current = map;
    layerRef.current = L.layerGroup().addTo(map);
    const resize = new ResizeObserver(() => map.invalidateSize());
    resize.observe(element.current);
    return () => {
      resize.disconnect();
      map.remove();
      mapRef.current = null;
      layerRef.current = null;
    };
  }, [L, tiles, element, lat, lng, zoom]);
  return { mapRef, layerRef };
}
