// Edge-function calls of the app folder. `functions.invoke` is the backend client's; the documents
// subsystem's `invokeEdgeFunction` (which adds the session and its own errors) is not built yet, so its
// stand-in answers the same {data, error} shape with an error that says so.
import { functions } from '../../backend/client';

export interface FunctionAnswer {
  data: unknown;
  error: { message?: string } | null;
}

export function invokeBackendFunction(name: string, body: Record<string, unknown>): Promise<FunctionAnswer> {
  return functions.invoke(name, body);
}

export async function invokeEdgeFunction(name: string, _body: Record<string, unknown>): Promise<FunctionAnswer> {
  return { data: null, error: { message: `The ${name} service is not available in this build yet.` } };
}
