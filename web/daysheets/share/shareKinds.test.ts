// @vitest-environment node
// What both kinds of share link (day sheets, budgets) send alike: the password rule, the lock and the expiry
// of a "create" request, and the call to the kind's own backend function with its errors.
import { describe, expect, it } from 'vitest';
import { callBudgetShareFunction, createBudgetShareRequest, defaultBudgetShareOptions } from '../../budget/share/budgetShareRequest';
import { allSectionsTicked, callShareFunction, createRequest, EXPIRY_CHOICES, type ExpiryChoice, type ShareCallSettings } from './shareRequest';

interface Common {
  password: string;
  locked: boolean;
  expiresIn: ExpiryChoice;
}

const KINDS = [
  {
    kind: 'day sheet',
    create: (common: Common) => createRequest({ tourId: 't1', dayIds: ['d1'], options: allSectionsTicked(), ...common }),
    call: (settings: ShareCallSettings) => callShareFunction({ action: 'list', tour_id: 't1', venue_id: 'd1' }, settings),
    functionName: 'share-daysheet-token',
  },
  {
    kind: 'budget',
    create: (common: Common) => createBudgetShareRequest({ tourId: 't1', scenarioId: 's1', options: defaultBudgetShareOptions(), ...common }),
    call: (settings: ShareCallSettings) => callBudgetShareFunction({ action: 'list', tour_id: 't1' }, settings),
    functionName: 'share-budget-token',
  },
] as const;

const common: Common = { password: '', locked: false, expiresIn: '30d' };

describe.each(KINDS)('a $kind link', ({ create, call, functionName }) => {
  it.each([
    ['', null],
    ['   ', null],
    ['  open sesame ', 'open sesame'],
    ['x'.repeat(70), 'x'.repeat(64)],
    ['é'.repeat(64) + 'tail', 'é'.repeat(64)],
    ['🎸'.repeat(65), '🎸'.repeat(64)],
  ])('sends the password %j as %j', (password, sent) => {
    expect(create({ ...common, password })).toMatchObject({ action: 'create', password: sent });
  });

  it.each(EXPIRY_CHOICES.flatMap((choice) => [true, false].map((locked) => [choice.value, locked] as const)))(
    'sends the expiry %s and the lock %s as chosen',
    (expiresIn, locked) => {
      expect(create({ ...common, expiresIn, locked })).toMatchObject({ expires_in: expiresIn, is_locked: locked });
    },
  );

  it.each([
    [200, { shares: [] }, null],
    [400, { error: 'password must be at least 8 characters' }, 'password must be at least 8 characters'],
    [429, { error: 'The server is busy, try again in a moment' }, 'The server is busy, try again in a moment'],
    [500, null, 'HTTP 500'],
  ])('calls its own function; an answer %i fails with %j', async (status, body, failure) => {
    const seen: string[] = [];
    const settings: ShareCallSettings = {
      backendUrl: 'http://backend.test/',
      publicKey: 'public',
      accessToken: async () => 'token',
      fetch: (async (address: string) => {
        seen.push(address);
        return new Response(body === null ? 'not json' : JSON.stringify(body), { status });
      }) as unknown as typeof fetch,
    };
    const answer = call(settings);
    if (failure) await expect(answer).rejects.toThrow(failure);
    else await expect(answer).resolves.toEqual(body);
    expect(seen).toEqual([`http://backend.test/functions/v1/${functionName}`]);
  });
});
