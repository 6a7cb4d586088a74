// Leaflet with its style sheet and default marker images, all bundled with the application: no map
// script or image is fetched from elsewhere. Loaded once, when the first map is shown.
import type * as Leaflet from 'leaflet';

export type LeafletNamespace = typeof Leaflet;

let loading: Promise<LeafletNamespace> | null = null;

export function loadLeaflet(): Promise<LeafletNamespace> {
  loading ??= (async () => {
    const [leaflet, iconUrl, iconRetinaUrl, shadowUrl] = await Promise.all([
      import('leaflet'),
      import('leaflet/dist/images/marker-icon.png').then((m) => m.default),
      import('leaflet/dist/images/marker-icon-2x.png').then((m) => m.default),
      import('leaflet/dist/images/marker-shadow.png').then((m) => m.default),
      import('leaflet/dist/leaflet.css'),
    ]);
    const L = ((leaflet as { default?: LeafletNamespace }).default ?? leaflet) as LeafletNamespace;
    L.Icon.Default.mergeOptions({ iconUrl, iconRetinaUrl, shadowUrl });
    L.Icon.Default.imagePath = '';
    console.info('[maps] Leaflet loaded.');
    return L;
  })().catch((error: unknown) => {
    loading = null;
    throw error;
  });
  return loading;
}
