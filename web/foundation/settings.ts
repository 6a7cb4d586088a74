// Deployment settings, fixed when the front end is built (TOURVANE_* variables; see deploy/defaults.env).
// They are read once here so that no other module touches the build environment.

function read(name: string): string {
  const value = (import.meta.env as Record<string, string | undefined>)[name];
  return typeof value === 'string' ? value.trim() : '';
}

function readList(name: string): string[] {
  return read(name)
    .split(',')
    .map((item) => item.trim())
    .filter(Boolean);
}

export const settings = {
  backendUrl: read('TOURVANE_BACKEND_URL').replace(/\/+$/, ''),
  backendPublicKey: read('TOURVANE_BACKEND_PUBLIC_KEY'),
  productSiteUrl: read('TOURVANE_PRODUCT_SITE_URL').replace(/\/+$/, ''),
  superAdminEmails: readList('TOURVANE_SUPER_ADMIN_EMAILS').map((email) => email.toLowerCase()),
  supportInboxEmail: read('TOURVANE_SUPPORT_INBOX_EMAIL'),
  assistantModel: read('TOURVANE_ASSISTANT_MODEL'),
  mailOAuthClientId: read('TOURVANE_MAIL_OAUTH_CLIENT_ID'),
  mailAuthorizationEndpoint: read('TOURVANE_MAIL_AUTHORIZATION_ENDPOINT'),
  noReplySenderEmail: read('TOURVANE_NO_REPLY_SENDER_EMAIL'),
  latestRatesUrl: read('TOURVANE_LATEST_RATES_URL'),
  datedRatesUrl: read('TOURVANE_DATED_RATES_URL'),
  geocoderUrl: read('TOURVANE_GEOCODER_URL'),
  roadRoutingUrl: read('TOURVANE_ROAD_ROUTING_URL').replace(/\/+$/, ''),
  weatherGeocodingUrl: read('TOURVANE_WEATHER_GEOCODING_URL'),
  weatherForecastUrl: read('TOURVANE_WEATHER_FORECAST_URL'),
  weatherArchiveUrl: read('TOURVANE_WEATHER_ARCHIVE_URL'),
} as const;

export type DeploymentSettings = typeof settings;
