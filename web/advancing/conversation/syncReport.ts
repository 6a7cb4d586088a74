// What a synchronisation of replies tells the user: the reason an answer names, or a failed call's
// message; network failures of the regular sync stay silent.

export interface SyncToast {
  title: string;
  description?: string;
}

export interface SyncAnswer {
  synced?: number;
  reason?: string;
  error?: string;
  code?: string;
}

export function syncReasonToast(answer: SyncAnswer | null | undefined): SyncToast | null {
  switch (answer?.reason) {
    case 'connection_query_error':
      return { title: 'Email sync — server error looking up your connection', description: (answer.error || 'unknown') + ' (code: ' + (answer.code || 'n/a') + ')' };
    case 'no_row':
      return { title: 'Email sync — no connection row', description: 'Try reconnecting from Profile settings.' };
    case 'access_token_null_in_view':
      return { title: 'Email sync — access token not readable', description: 'Likely encryption/decryption mismatch. Try reconnecting.' };
    case 'no_connection':
      return { title: 'Email not connected', description: 'Connect your email in Profile settings.' };
    default:
      return null;
  }
}

export function syncFailureToast(message: string): SyncToast | null {
  const lower = message.toLowerCase();
  if (['failed to send', 'failed to fetch', 'network'].some((quiet) => lower.includes(quiet))) return null;
  return { title: 'Failed to sync replies', description: message };
}
