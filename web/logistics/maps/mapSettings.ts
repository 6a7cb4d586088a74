// The outside map services are deployment settings; a missing one is named to the user.
import { settings } from '../../foundation/settings';
import { notSetUpMessage } from '../../foundation/feedback/providerSetup';

export interface MapServiceSettings {
  /** A Nominatim-style search address (answers JSON lists with `lat` and `lon`). */
  geocoderUrl: string;
  /** An OSRM-style routing service root (`/route/v1/driving/…`). */
  roadRoutingUrl: string;
}

export const MAP_SETTING_NAMES = {
  geocoderUrl: 'TOURVANE_GEOCODER_URL',
  roadRoutingUrl: 'TOURVANE_ROAD_ROUTING_URL',
} as const satisfies Record<keyof MapServiceSettings, string>;

export function mapServiceSettings(): MapServiceSettings {
  return { geocoderUrl: settings.geocoderUrl, roadRoutingUrl: settings.roadRoutingUrl };
}

/** The sentence shown where a service is needed but its setting is empty. */
export function missingMapSetting(service: keyof MapServiceSettings): string {
  const what = { geocoderUrl: 'Address lookup', roadRoutingUrl: 'Road routing' }[service];
  return notSetUpMessage(what, [MAP_SETTING_NAMES[service]]);
}
