// The driving time between a leg's two addresses: the routing function first, the assistant when routing
// fails. Answers whole minutes, or null when neither knows.
import type { EdgeFunctionAnswer, InvokeLLMArgs } from '../../documents/integrations';

export interface DrivingTimeServices {
  getDirections(body: Record<string, unknown>): Promise<EdgeFunctionAnswer<unknown>>;
  invokeLLM(args: InvokeLLMArgs): Promise<unknown>;
}

export function drivingTimePrompt(origin: string, destination: string): string {
  return (
    'Calculate estimated driving time between:\nOrigin: ' +
    origin +
    '\nDestination: ' +
    destination +
    '\n\nReturn only the estimated duration in minutes as a number.'
  );
}

const minutesIn = (value: unknown): number | null => {
  const minutes = (value as { duration_minutes?: unknown } | null)?.duration_minutes;
  return typeof minutes === 'number' && Number.isFinite(minutes) ? Math.round(minutes) : null;
};

export async function drivingTimeMinutes(origin: string, destination: string, services: DrivingTimeServices): Promise<number | null> {
  try {
    const answer = await services.getDirections({ origin, destination });
    const minutes = answer.error ? null : minutesIn(answer.data);
    if (minutes !== null) return minutes;
  } catch (error) {
    console.warn('[TourvaneTravelInfo] Routing failed, asking the assistant:', error instanceof Error ? error.message : String(error));
  }
  try {
    const answer = await services.invokeLLM({
      prompt: drivingTimePrompt(origin, destination),
      add_context_from_internet: true,
      response_json_schema: { type: 'object', properties: { duration_minutes: { type: 'number' } } },
    });
    return minutesIn(answer);
  } catch (error) {
    console.error('[TourvaneTravelInfo] Driving time estimate failed:', error instanceof Error ? error.message : String(error));
    return null;
  }
}
