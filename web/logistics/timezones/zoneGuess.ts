// The zone abbreviation of a free-text location: the built-in guesses first, then the assistant. Callers keep
// an answer only when it is one of the abbreviations a leg may carry (`isZoneAbbreviation`).
import { Core, type InvokeLLMArgs } from '../../backend/integrations/core';
import { QUICK_ZONE_GUESSES } from './tables/quickZoneGuesses';

const LETTER = /\p{L}/u;

/** Whether `text` occurs in `location` with no letter directly before or after it ("rio" is not in "ontario"). */
function occursAsWords(location: string, text: string): boolean {
  for (let at = location.indexOf(text); at !== -1; at = location.indexOf(text, at + 1)) {
    const before = location[at - 1] ?? '';
    const after = location[at + text.length] ?? '';
    if (!LETTER.test(before) && !LETTER.test(after)) return true;
  }
  return false;
}

/** The abbreviation of the first guess rule with a text in the lower-cased location, or null. */
export function guessZoneAbbreviation(location: string | null | undefined): string | null {
  if (!location) return null;
  const text = location.toLowerCase();
  return QUICK_ZONE_GUESSES.find((rule) => rule.texts.some((candidate) => occursAsWords(text, candidate)))?.abbreviation ?? null;
}

export type AskAssistant = (args: InvokeLLMArgs) => Promise<unknown>;

const PROMPT = 'What timezone is this location in? Return only the timezone abbreviation (e.g., EST, PST, CET, JST).';
const ANSWER_SCHEMA = { type: 'object', properties: { timezone: { type: 'string' } } };

/**
 * The quick guess, else the assistant's answer (with internet context), else null. Never throws: a failed
 * request is logged and answers null.
 */
export async function detectZoneAbbreviation(location: string | null | undefined, ask: AskAssistant = Core.InvokeLLM): Promise<string | null> {
  if (!location || location.trim() === '') return null;
  const guess = guessZoneAbbreviation(location);
  if (guess) {
    console.info('[Timezones] Quick timezone guess:', guess);
    return guess;
  }
  try {
    const answer = await ask({
      prompt: PROMPT + '\nLocation: ' + location,
      add_context_from_internet: true,
      response_json_schema: ANSWER_SCHEMA,
    });
    const timezone = (answer as { timezone?: unknown } | null)?.timezone;
    return typeof timezone === 'string' && timezone !== '' ? timezone : null;
  } catch (error) {
    console.warn('[Timezones] Failed to detect timezone:', error instanceof Error ? error.message : String(error));
    return null;
  }
}
