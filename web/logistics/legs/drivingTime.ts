// The driving time between a leg's two addresses: the routing function first, the assistant when routing
// fails. Answers whole minutes, or null when neither knows.
import type { EdgeFunctionAnswer, InvokeLLMArgs } from '../../backend/integrations';
import { notSetUpText } from '../../foundation/feedback/providerSetup';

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

/** Whole minutes, or null with the reason neither the routing service nor the assistant could answer. */
export interface DrivingTimeEstimate {
  minutes: number | null;
  problem: string | null;
}

const messageOf = (error: unknown) => (error instanceof Error ? error.message : typeof (error as { message?: unknown })?.message === 'string' ? String((error as { message: string }).message) : String(error));

export async function drivingTimeEstimate(origin: string, destination: string, services: DrivingTimeServices): Promise<DrivingTimeEstimate> {
  let routingProblem: unknown;
  try {
    const answer = await services.getDirections({ origin, destination });
    const minutes = answer.error ? null : minutesIn(answer.data);
    if (minutes !== null) return { minutes, problem: null };
    routingProblem = answer.error;
  } catch (error) {
    routingProblem = error;
    console.warn('[TourvaneTravelInfo] Routing failed, asking the assistant:', messageOf(error));
  }
  try {
    const answer = await services.invokeLLM({
      prompt: drivingTimePrompt(origin, destination),
      add_context_from_internet: true,
      response_json_schema: { type: 'object', properties: { duration_minutes: { type: 'number' } } },
    });
    const minutes = minutesIn(answer);
    return { minutes, problem: minutes === null ? (notSetUpText(routingProblem) ?? COULD_NOT) : null };
  } catch (error) {
    console.error('[TourvaneTravelInfo] Driving time estimate failed:', messageOf(error));
    // An unset service is named (routing first, the one that would answer best), never a bare failure.
    return { minutes: null, problem: notSetUpText(routingProblem) ?? notSetUpText(error) ?? COULD_NOT };
  }
}

export const COULD_NOT = 'Could not calculate the driving time. Please enter the duration by hand.';

export async function drivingTimeMinutes(origin: string, destination: string, services: DrivingTimeServices): Promise<number | null> {
  return (await drivingTimeEstimate(origin, destination, services)).minutes;
}
