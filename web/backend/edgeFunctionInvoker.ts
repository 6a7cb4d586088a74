// `invokeEdgeFunction`: the call routine of the named function wrappers. Unlike `functions.invoke` it has no
// offline test of its own, and on failure it digs the service's own error text out of the reply body, so a
// page can show "Flight not found" rather than "Edge Function returned a non-2xx status code".
import { notSetUpText } from '../foundation/feedback/providerSetup';
import { remoteActions } from './remoteActions';

export interface EdgeFunctionError {
  message: string;
  bodyText?: string | null;
  bodyJson?: unknown;
  [field: string]: unknown;
}

export interface EdgeFunctionAnswer<T = unknown> {
  data: T | null;
  error: EdgeFunctionError | null;
}

/** The backend client's function invocation, as this routine uses it. */
export interface FunctionsInvoker {
  invoke(name: string, options: { body: Record<string, unknown> }): Promise<{ data: unknown; error: unknown }>;
}

function textField(value: unknown, field: string): string | null {
  if (!value || typeof value !== 'object') return null;
  const found = (value as Record<string, unknown>)[field];
  return typeof found === 'string' && found ? found : null;
}

/** The reply a client error carries (supabase-js keeps it as `context`). */
function replyOf(error: unknown): Response | null {
  const context = (error as { context?: unknown } | null)?.context;
  return context && typeof (context as Response).text === 'function' ? (context as Response) : null;
}

async function readErrorBody(name: string, error: unknown): Promise<{ bodyText: string | null; bodyJson: unknown }> {
  const reply = replyOf(error);
  if (!reply) return { bodyText: null, bodyJson: null };
  try {
    const bodyText = await (reply.bodyUsed ? Promise.resolve('') : reply.text());
    let bodyJson: unknown = null;
    try {
      bodyJson = bodyText ? JSON.parse(bodyText) : null;
    } catch {
      // plain text reply
    }
    console.error('[' + name + '] response body:', bodyText);
    return { bodyText: bodyText || null, bodyJson };
  } catch (readError) {
    console.error('[' + name + '] could not read error body', readError);
    return { bodyText: null, bodyJson: null };
  }
}

function ownFields(error: unknown): Record<string, unknown> {
  if (!error || typeof error !== 'object') return {};
  const fields: Record<string, unknown> = {};
  for (const key of Object.getOwnPropertyNames(error)) fields[key] = (error as Record<string, unknown>)[key];
  return fields;
}

export function createEdgeFunctionInvoker(client: () => FunctionsInvoker) {
  return async function invokeEdgeFunction<T = unknown>(name: string, body: Record<string, unknown> = {}): Promise<EdgeFunctionAnswer<T>> {
    try {
      const { data, error } = await client().invoke(name, { body });
      if (error) {
        console.error('Error invoking ' + name + ':', error);
        const { bodyText, bodyJson } = await readErrorBody(name, error);
        const said =
          textField(bodyJson, 'error') ??
          textField(bodyJson, 'message') ??
          bodyText ??
          textField(error, 'message') ??
          textField(error, 'error') ??
          'Unknown error';
        const message = notSetUpText(said) ?? said;
        return { data: null, error: { ...ownFields(error), message, bodyText, bodyJson } };
      }
      const dataError = data && typeof data === 'object' ? (data as { error?: unknown }).error : undefined;
      if (dataError) {
        console.error('Error from ' + name + ':', dataError);
        const message = typeof dataError === 'string' ? dataError : (textField(dataError, 'message') ?? JSON.stringify(dataError));
        return { data: null, error: { message } };
      }
      return { data: data as T, error: null };
    } catch (thrown) {
      console.error('Exception invoking ' + name + ':', thrown);
      const message = thrown instanceof Error && thrown.message ? thrown.message : 'Failed to invoke function';
      return { data: null, error: { message } };
    }
  };
}

export const invokeEdgeFunction = createEdgeFunctionInvoker(() => remoteActions.integrationsTransport.functions() as unknown as FunctionsInvoker);

type Body = Record<string, unknown>;
const wrapper = (name: string) => (body: Body = {}) => invokeEdgeFunction(name, body);

/** The named wrappers of the functions module; each page that calls one knows its body and reply. */
export const sendThreadedReply = wrapper('send-threaded-reply');
export const connectEmailProvider = wrapper('connect-email-provider');
export const disconnectEmailProvider = wrapper('disconnect-email-provider');
export const sendAdvanceMessageAsUser = wrapper('send-advance-message-as-user');
export const syncInboundEmails = wrapper('sync-inbound-emails');
export const getOAuthDiagnostics = wrapper('get-oauth-diagnostics');
export const getEmailConnectionStatus = wrapper('get-email-connection-status');
export const lookupFlight = wrapper('flight-lookup');
export const getDirections = wrapper('google-directions');
export const lookupVenue = wrapper('venue-lookup');
export const saveVenueToCache = wrapper('save-venue-to-cache');
