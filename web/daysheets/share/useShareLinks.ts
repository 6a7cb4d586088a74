// The links of a share dialog: the active ones read again on request, a new one made (its address shown once)
// and one revoked after a confirmation, with the error the dialog shows.
import { useState } from 'react';
import { useConfirm } from '../../foundation/confirm/useConfirm';
import { shareErrorText } from './ShareLinkParts';

export interface ShareLinkCalls<Request> {
  call: <T>(request: Request) => Promise<T>;
  listRequest: Request;
  revokeRequest: (shareId: string) => Request;
}

export function useShareLinks<Entry extends { id: string }, Request>({ call, listRequest, revokeRequest }: ShareLinkCalls<Request>) {
  const { confirm } = useConfirm();
  const [url, setUrl] = useState<string | null>(null);
  const [working, setWorking] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [shares, setShares] = useState<Entry[]>([]);

  const load = async () => {
    try {
      const answer = await call<{ shares?: Entry[] }>(listRequest);
      setShares(answer?.shares ?? []);
    } catch (failure) {
      setError("Couldn't load active shares: " + shareErrorText(failure));
    }
  };

  /** A fresh start when the dialog opens: no address, no error, the list read again. */
  const restart = () => {
    setUrl(null);
    setError(null);
    void load();
  };

  const generate = async (request: Request) => {
    setWorking(true);
    setError(null);
    try {
      const answer = await call<{ url: string }>(request);
      setUrl(answer.url);
      await load();
    } catch (failure) {
      setError("Couldn't create share: " + shareErrorText(failure));
    } finally {
      setWorking(false);
    }
  };

  const revoke = async (entry: Entry) => {
    const yes = await confirm({ title: 'Revoke share?', message: 'The link will stop working immediately for anyone who has it.', confirmText: 'Revoke', cancelText: 'Cancel', destructive: true });
    if (!yes) return;
    try {
      await call(revokeRequest(entry.id));
      await load();
    } catch (failure) {
      setError("Couldn't revoke: " + shareErrorText(failure));
    }
  };

  return { url, setUrl, working, error, setError, shares, restart, generate, revoke };
}
