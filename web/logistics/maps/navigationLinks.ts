// The links the navigate button opens: search-based apps take the address, the others a position. Inside the
// mobile shell the ride apps are opened through their own schemes, which the phone hands to the installed app.
import type { LatLng } from '../travelModes';

export type NavigationApp = 'google' | 'waze' | 'apple' | 'tomtom' | 'uber' | 'bolt';

export const NAVIGATION_APPS: ReadonlyArray<{ app: NavigationApp; label: string; colour?: string; needsPosition: boolean }> = [
  { app: 'google', label: 'Google Maps', needsPosition: false },
  { app: 'waze', label: 'Waze', needsPosition: false },
  { app: 'apple', label: 'Apple Maps', needsPosition: false },
  { app: 'tomtom', label: 'TomTom', colour: '#DF1B12', needsPosition: true },
  { app: 'uber', label: 'Uber', colour: '#000000', needsPosition: true },
  { app: 'bolt', label: 'Bolt', colour: '#34D186', needsPosition: true },
];

export function navigationLink(app: NavigationApp, address: string, position: LatLng | null, label?: string, inMobileShell = false): string {
  const query = encodeURIComponent(address);
  const name = label || address;
  switch (app) {
    case 'google':
      return `https://www.google.com/maps/search/?api=1&query=${query}`;
    case 'waze':
      return `https://waze.com/ul?q=${query}&navigate=yes`;
    case 'apple':
      return `https://maps.apple.com/?q=${query}`;
    case 'tomtom':
      return `tomtomgo://x-callback-url/navigate?destination=${position?.lat},${position?.lng}` + (name ? `&name=${encodeURIComponent(name)}` : '');
    case 'uber':
      return (
        (inMobileShell ? 'uber://?' : 'https://m.uber.com/ul/?') +
        `action=setPickup&pickup=my_location&dropoff[latitude]=${position?.lat}&dropoff[longitude]=${position?.lng}` +
        (name ? `&dropoff[formatted_address]=${encodeURIComponent(name)}` : '')
      );
    case 'bolt':
      return inMobileShell ? 'bolt://' : 'https://bolt.eu/en/rides/';
  }
}
