// "The screen says what happened, not what was tried": an action runs, and its success is reported only on
// a confirmed result. A rejected promise, a resolved answer that carries an error (as backend and function
// calls answer `{ data, error }`, or `{ data: { error } }`), or a value the caller judges partial or failed
// is never reported as success.

export type Verdict = { kind: 'success' } | { kind: 'partial'; message: string } | { kind: 'failure'; message: string };

export interface Outcome<T> {
  verdict: Verdict;
  /** The resolved value (absent when the action threw). */
  value?: T;
}

const messageOf = (value: unknown): string | null => {
  if (typeof value === 'string') return value.trim() || null;
  if (value instanceof Error) return value.message || null;
  if (value && typeof value === 'object') {
    const record = value as Record<string, unknown>;
    for (const key of ['message', 'error_description', 'error']) {
      const inner = record[key];
      if (typeof inner === 'string' && inner.trim()) return inner;
    }
  }
  return null;
};

/** The error a resolved answer carries: `error` at its top level or inside its `data`; null when none. */
export function answerError(value: unknown, fallback = 'Unknown error'): string | null {
  if (!value || typeof value !== 'object') return null;
  const record = value as Record<string, unknown>;
  if (record.error !== undefined && record.error !== null && record.error !== false) return messageOf(record.error) ?? fallback;
  const data = record.data;
  if (data && typeof data === 'object' && !Array.isArray(data)) {
    const inner = (data as Record<string, unknown>).error;
    if (inner !== undefined && inner !== null && inner !== false) return messageOf(inner) ?? fallback;
  }
  return null;
}

/** Runs the action and judges its result: thrown or error-carrying answers fail; `judge` may call a value partial or failed. */
export async function confirmedOutcome<T>(action: () => Promise<T>, options: { judge?: (value: T) => Verdict; fallback?: string } = {}): Promise<Outcome<T>> {
  const fallback = options.fallback ?? 'Unknown error';
  let value: T;
  try {
    value = await action();
  } catch (error) {
    return { verdict: { kind: 'failure', message: messageOf(error) ?? fallback } };
  }
  const carried = answerError(value, fallback);
  if (carried !== null) return { verdict: { kind: 'failure', message: carried }, value };
  return { verdict: options.judge ? options.judge(value) : { kind: 'success' }, value };
}

export interface Reports<T> {
  success(value: T): void;
  failure(message: string): void;
  /** A partly done action; without it a partial result is reported as a failure. */
  partial?(message: string, value: T): void;
  judge?: (value: T) => Verdict;
  fallback?: string;
}

/** Runs the action and calls exactly one report; answers true only for a confirmed, whole success. */
export async function reportConfirmed<T>(action: () => Promise<T>, reports: Reports<T>): Promise<boolean> {
  const { verdict, value } = await confirmedOutcome(action, { judge: reports.judge, fallback: reports.fallback });
  if (verdict.kind === 'success') reports.success(value as T);
  else if (verdict.kind === 'partial' && reports.partial) reports.partial(verdict.message, value as T);
  else reports.failure(verdict.message);
  return verdict.kind === 'success';
}
