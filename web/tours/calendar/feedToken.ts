// Asks the backend for a calendar-feed token of the signed-in user, or ends every feed link of theirs.

export async function requestFeedToken(backendUrl: string, publicKey: string, accessToken: string | null, fetcher: typeof fetch = fetch): Promise<string> {
  if (!accessToken) throw new Error('Not signed in');
  const response = await fetcher(`${backendUrl}/functions/v1/calendar-feed-token`, {
    method: 'POST',
    headers: { Authorization: `Bearer ${accessToken}`, apikey: publicKey },
  });
  if (!response.ok) throw new Error(`Failed (${response.status})`);
  const body = (await response.json()) as { token?: unknown };
  if (typeof body.token !== 'string' || !body.token) throw new Error('Failed to load subscribe link');
  return body.token;
}

/** Ends every calendar feed link of the signed-in user; earlier subscriptions stop updating. */
export async function revokeFeedTokens(backendUrl: string, publicKey: string, accessToken: string | null, fetcher: typeof fetch = fetch): Promise<void> {
  if (!accessToken) throw new Error('Not signed in');
  const response = await fetcher(`${backendUrl}/functions/v1/calendar-feed-token`, {
    method: 'POST',
    headers: { Authorization: `Bearer ${accessToken}`, apikey: publicKey, 'Content-Type': 'application/json' },
    body: JSON.stringify({ revoke: true }),
  });
  if (!response.ok) throw new Error(`Failed (${response.status})`);
  const body = (await response.json()) as { revoked?: unknown };
  if (typeof body.revoked !== 'number') throw new Error('Failed to revoke feed links');
}
