// Edge-function calls of the app folder: `invokeBackendFunction` through the remote-action port (refuses offline
// by itself), `invokeEdgeFunction` the documents subsystem's (reads the service's error text from the reply).
import { remoteActions } from '../../backend/remoteActions';
import { invokeEdgeFunction as invokeWithErrorBody } from '../../backend/edgeFunctionInvoker';

export interface FunctionAnswer {
  data: unknown;
  error: { message?: string } | null;
}

export function invokeBackendFunction(name: string, body: Record<string, unknown>): Promise<FunctionAnswer> {
  return remoteActions.invoke(name, body);
}

export function invokeEdgeFunction(name: string, body: Record<string, unknown>): Promise<FunctionAnswer> {
  return invokeWithErrorBody(name, body);
}
