// The user's mail connections as the backend reports them; read when shown, never cached.
import { getEmailConnectionStatus } from '../../../backend/edgeFunctionInvoker';

export interface MailConnection {
  provider: string;
  connected_email?: string | null;
  token_saved?: boolean;
  last_sync?: string | null;
  token_expires_at?: string | null;
}

export interface ConnectionStatus {
  connections: MailConnection[];
}

export const connectionStatusKey = (userId: string | undefined) => ['emailConnectionStatus', userId ?? ''];

export async function readConnectionStatus(): Promise<ConnectionStatus> {
  const { data, error } = await getEmailConnectionStatus();
  if (error) throw new Error(error.message);
  return (data as ConnectionStatus | null) ?? { connections: [] };
}

/** The connection of a provider whose token is saved, if any (any provider when none is named). */
export function connectedMailbox(status: ConnectionStatus | null, provider?: string): MailConnection | null {
  return status?.connections.find((c) => c.token_saved && (!provider || c.provider === provider)) ?? null;
}
