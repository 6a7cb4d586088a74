// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { callBudgetShareFunction, createBudgetShareRequest, defaultBudgetShareOptions, initialShareScenario, scenarioOptionLabel, sharedScenarioName } from './budgetShareRequest';

const form = { tourId: 't1', scenarioId: 's1', options: defaultBudgetShareOptions(), password: '', locked: false, expiresIn: '30d' as const };

describe('createBudgetShareRequest', () => {
  it.each([
    ['', null],
    ['   ', null],
    ['  open sesame ', 'open sesame'],
    ['é'.repeat(70), 'é'.repeat(64)],
  ])('password %j is sent as %j', (password, sent) => {
    expect(createBudgetShareRequest({ ...form, password })).toMatchObject({ password: sent });
  });

  it('sends the scenario, the five flags, the lock and the expiry', () => {
    const options = { ...defaultBudgetShareOptions(), hide_actuals: true, include_cash_tracker: true };
    expect(createBudgetShareRequest({ ...form, scenarioId: null, options, locked: true, expiresIn: '18m' })).toEqual({
      action: 'create',
      tour_id: 't1',
      scenario_id: null,
      share_options: { hide_actuals: true, hide_notes: false, hide_adjustments: false, include_expenses: false, include_cash_tracker: true },
      password: null,
      is_locked: true,
      expires_in: '18m',
    });
  });
});

const scenarios = [
  { id: 'a', name: 'Acoustic', is_default: false },
  { id: 'd', name: 'Default Budget', is_default: true },
];

describe('scenarios of the dialog', () => {
  it.each([
    ['the current one', scenarios, 'a', 'a'],
    ['the default when none is current', scenarios, null, 'd'],
    ['the default when the current is unknown', scenarios, 'gone', 'd'],
    ['the first without a default', [scenarios[0]], null, 'a'],
    ['none without scenarios', [], null, null],
  ])('starts on %s', (_, list, current, chosen) => {
    expect(initialShareScenario(list, current)).toBe(chosen);
  });

  it.each([
    [{ scenario_id: 'a' }, 'Acoustic'],
    [{ scenario_id: null }, 'Default scenario'],
    [{ scenario_id: 'gone' }, 'Default scenario'],
  ])('an active link of %j is named %s', (entry, name) => {
    expect(sharedScenarioName(entry, scenarios)).toBe(name);
  });

  it('marks the default in the selector', () => {
    expect(scenarios.map(scenarioOptionLabel)).toEqual(['Acoustic', 'Default Budget (default)']);
  });
});

describe('callBudgetShareFunction', () => {
  it('posts to share-budget-token and fails with the answer\'s error', async () => {
    const urls: string[] = [];
    const fetcher = (async (url: string) => {
      urls.push(url);
      return new Response(JSON.stringify({ error: 'Only the tour\'s budget editors can share its budget' }), { status: 403 });
    }) as unknown as typeof fetch;
    await expect(callBudgetShareFunction({ action: 'list', tour_id: 't1' }, { backendUrl: 'http://host', publicKey: 'pk', accessToken: async () => 'tok', fetch: fetcher })).rejects.toThrow(
      "Only the tour's budget editors can share its budget",
    );
    expect(urls).toEqual(['http://host/functions/v1/share-budget-token']);
  });
});
