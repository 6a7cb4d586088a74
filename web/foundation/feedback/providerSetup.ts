// An outside service (the assistant's model, mail, maps, address lookup, routing, flights, places, exchange
// rates, weather, push) that this installation has no setting for is not the user's mistake: every screen
// that needs one says that it is not set up and names the setting, in one wording.
//
//   notSetUpMessage('Exchange rates', ['TOURVANE_LATEST_RATES_URL'])
//     -> "Exchange rates are not set up on this server yet. An administrator can turn them on by setting
//         TOURVANE_LATEST_RATES_URL."
//   failureText(error, 'Could not find hotel details. Please enter manually.')
//     -> the sentence above when `error` says a setting is unset, else the screen's own text.

/** The settings an answer names, when it says that a service's setting is unset; null otherwise. */
export interface UnsetService {
  service: string;
  settings: string[];
}

const SETTING = /TOURVANE_[A-Z0-9_]+/g;
// "The flight data provider is not configured (set TOURVANE_FLIGHT_PROVIDER_URL)", "Road routing is not
// configured: set TOURVANE_ROAD_ROUTING_URL.", "... is not set up ...", "the setting X is not set".
const UNSET = /^(.*?)\s+(?:is|are)\s+not\s+(?:configured|set up)\b|\bsetting\s+TOURVANE_[A-Z0-9_]+\s+is\s+not\s+set\b/i;

function textOf(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error instanceof Error) return error.message;
  if (error && typeof error === 'object') {
    const record = error as Record<string, unknown>;
    for (const key of ['message', 'error']) {
      const inner = record[key];
      if (typeof inner === 'string') return inner;
      if (inner && typeof inner === 'object') return textOf(inner);
    }
  }
  return '';
}

/** The service and settings an error names as unset; null for any other failure. */
export function unsetService(error: unknown): UnsetService | null {
  const text = textOf(error).trim();
  const settings = [...new Set(text.match(SETTING) ?? [])];
  const unset = UNSET.exec(text);
  if (!unset || settings.length === 0) return null;
  const named = (unset[1] ?? '').replace(/[:.]$/, '').trim();
  return { service: named && !named.includes('TOURVANE_') ? named : 'This service', settings };
}

const PLURAL = /(?:^|\s)(?:rates|services|providers|lookups)$/i;

/** The one sentence for a service this installation has not set up, naming the settings that turn it on. */
export function notSetUpMessage(service: string, settings: readonly string[]): string {
  const name = service.charAt(0).toUpperCase() + service.slice(1);
  const plural = PLURAL.test(service);
  const names = settings.length > 1 ? `${settings.slice(0, -1).join(', ')} and ${settings[settings.length - 1]}` : (settings[0] ?? '');
  return `${name} ${plural ? 'are' : 'is'} not set up on this server yet. An administrator can turn ${plural ? 'them' : 'it'} on by setting ${names}.`;
}

/** The sentence for an unset service when `error` is one; null for any other failure. */
export function notSetUpText(error: unknown): string | null {
  const unset = unsetService(error);
  return unset ? notSetUpMessage(unset.service, unset.settings) : null;
}

/** What a screen shows for a failed call: the not-set-up sentence when a setting is missing, else `fallback`. */
export function failureText(error: unknown, fallback: string): string {
  return notSetUpText(error) ?? fallback;
}

/** An error whose message a screen can show as it is: the not-set-up sentence, or the error unchanged. */
export function withSetupWording<E>(error: E): E | Error {
  const text = notSetUpText(error);
  return text ? new Error(text) : error;
}
