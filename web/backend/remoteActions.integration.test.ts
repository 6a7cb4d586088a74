// The remote-action port against the running local backend (real server and PostgreSQL, the real backend client):
// one policy for every kind of action. Offline nothing is sent and the error says the action needs a connection; a
// refusal carries the backend's own reason; data comes only with a confirmed answer.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { newTestAccount, setUpOnceForEveryTest, startOnLocalBackendWithNewAccount } from '../store/testing/localBackend';

type PortModule = typeof import('./remoteActions');

let port: PortModule;
const account = newTestAccount('actions');
const sent: string[] = [];

setUpOnceForEveryTest(async () => {
  await startOnLocalBackendWithNewAccount(account);
  const { supabase } = await import('./client');
  port = await import('./remoteActions');
  const { error } = await supabase.auth.signInWithPassword(account);
  if (error) throw new Error(`Sign-in failed: ${error.message}`);
  // Every request the page's client makes, by address: offline there must be none.
  const realFetch = globalThis.fetch;
  vi.spyOn(globalThis, 'fetch').mockImplementation((input, init) => {
    sent.push(String(input instanceof Request ? input.url : input));
    return realFetch(input, init);
  });
});

afterEach(() => {
  sent.length = 0;
});

function offline(): { restore: () => void } {
  const flag = vi.spyOn(window.navigator, 'onLine', 'get').mockReturnValue(false);
  return { restore: () => flag.mockRestore() };
}

interface ActionCase {
  name: string;
  run: (remote: PortModule['remoteActions']) => Promise<{ data: unknown; error: InstanceType<PortModule['RemoteActionError']> | null }>;
  offlineMessage: string;
}

const actions: ActionCase[] = [
  {
    name: 'a procedure',
    run: (remote) => remote.call('my_tour_level', { p_tour_id: crypto.randomUUID() }, 'Checking access'),
    offlineMessage: 'Checking access requires internet connection',
  },
  {
    name: 'an edge function (sending mail)',
    run: (remote) => remote.invoke('send-advance-email', { recipient_email: 'promoter@tourvane.test' }, 'Sending the advance'),
    offlineMessage: 'Offline — edge functions require internet',
  },
  {
    name: 'a read of rows the device keeps no copy of',
    run: (remote) => remote.read('advance_responses', { equals: { tour_id: crypto.randomUUID() } }, 'Loading the advances'),
    offlineMessage: 'Loading the advances requires internet connection',
  },
  {
    name: 'a file upload',
    run: (remote) => remote.upload('attachments', `${crypto.randomUUID()}/note.txt`, new Blob(['x']), { contentType: 'text/plain' }, 'File upload'),
    offlineMessage: 'File upload requires internet connection',
  },
];

describe('the remote-action port against the local backend', () => {
  it.each(actions)('offline, $name sends nothing and says it needs a connection', async ({ run, offlineMessage }) => {
    const flag = offline();
    try {
      const answer = await run(port.remoteActions);
      expect(answer.data).toBeNull();
      expect(answer.error).toMatchObject({ reason: 'offline', message: offlineMessage });
      expect(sent).toEqual([]);
    } finally {
      flag.restore();
    }
  });

  it('answers the data of a confirmed answer', async () => {
    expect(await port.remoteActions.call('my_tour_level', { p_tour_id: crypto.randomUUID() })).toEqual({ data: 0, error: null });
    expect(sent).toHaveLength(1);
  });

  it.each<[string, (remote: PortModule['remoteActions']) => Promise<{ error: unknown }>, RegExp]>([
    ['a procedure the user may not call', (remote) => remote.call('admin_delete_venue', { p_venue_id: crypto.randomUUID() }), /^not_authorised$/],
    ['a function refusing its body, with the reason the body gives', (remote) => remote.invoke('send-advance-email', {}), /advance_request_id, token and recipient_email are required/],
    ['a row the rules refuse', (remote) => remote.saveUnkeptRow('artist_bank_details', { id: crypto.randomUUID(), artist_id: crypto.randomUUID() }), /row-level security|permission|violates/i],
  ])('a refusal of %s carries the backend reason', async (_name, run, reason) => {
    const { error } = await run(port.remoteActions);
    expect(error).toMatchObject({ reason: 'refused' });
    expect((error as Error).message).toMatch(reason);
    expect((error as Error).message).not.toBe('');
  });

  it('a request that gets no answer says the server could not be reached', async () => {
    vi.mocked(globalThis.fetch).mockRejectedValueOnce(new TypeError('fetch failed'));
    const { data, error } = await port.remoteActions.call('my_tour_level', { p_tour_id: crypto.randomUUID() }, 'Checking access');
    expect(data).toBeNull();
    expect(error).toMatchObject({ reason: 'unreachable', message: port.unreachableText('Checking access') });
  });
});
