// What every kind of share link (day sheets, budgets) does alike, through each
// kind's own function and page: the password rule, the expiry choices, an
// expired link, revocation, and the bounds on wrong passwords.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { backendUrl, must, publicKey, serviceClient, signedInUser, uid } from './support/backend.mjs';
import { basicAuth, assertGuessingSpreadOverAddressesSlowed, assertPasswordGuessesBounded, guessingBudgets } from './support/shareLinks.mjs';
import { startExtraServer } from './support/extraServer.mjs';

const service = serviceClient();
const options = { timeout: 120000 };
let owner;
let stranger;
let tourId;
let guarded;

// Each kind: its function, its page and the "create" request of its own choices.
const KINDS = [
  {
    kind: 'day sheet',
    functionName: 'share-daysheet-token',
    pagePath: '/share/day-sheet/',
    ids: {},
    create: (ids) => ({ tour_id: tourId, venue_ids: [ids.day], share_options: { include_schedule: true } }),
  },
  {
    kind: 'budget',
    functionName: 'share-budget-token',
    pagePath: '/share/budget/',
    ids: {},
    create: (ids) => ({ tour_id: tourId, scenario_id: ids.scenario, share_options: {} }),
  },
];

before(async () => {
  [owner, stranger] = await Promise.all([signedInUser('kinds-owner'), signedInUser('kinds-stranger')]);
  const artist = { id: uid('artist'), name: `Share kinds ${uid()}`, owner_email: owner.email };
  tourId = uid('tour');
  await must(service.from('artists').insert(artist), 'artist');
  await must(service.from('tours').insert({ id: tourId, name: 'Kinds tour', artist_id: artist.id, artist_name: artist.name, budget_currency: 'GBP' }), 'tour');
  KINDS[0].ids.day = uid('date');
  KINDS[1].ids.scenario = uid('scenario');
  await must(service.from('tour_dates').insert({ id: KINDS[0].ids.day, tour_id: tourId, date: '2027-06-14', name: 'Paris Arena', city: 'Paris', day_type: 'show_day' }), 'day');
  await must(service.from('budgets').insert({ id: KINDS[1].ids.scenario, tour_id: tourId, name: 'Default Budget', is_default: true }), 'scenario');
  guarded = await startExtraServer(guessingBudgets);
});
after(() => guarded?.stop());

async function call(kind, user, body, url = backendUrl) {
  const response = await fetch(`${url}/functions/v1/${kind.functionName}`, {
    method: 'POST',
    headers: { apikey: publicKey, 'Content-Type': 'application/json', Authorization: `Bearer ${user.session.access_token}` },
    body: JSON.stringify(body),
  });
  return { status: response.status, body: await response.json() };
}

const create = (kind, extra = {}, url = backendUrl) =>
  call(kind, owner, { action: 'create', ...kind.create(kind.ids), password: null, is_locked: false, expires_in: '30d', ...extra }, url);
const tokenOf = (kind, url) => url.split(kind.pagePath)[1];
const openPage = (kind, token, headers = {}, url = backendUrl) => fetch(`${url}${kind.pagePath}${token}`, { headers });
const listed = async (kind) => (await call(kind, owner, { action: 'list', tour_id: tourId })).body.shares;
// The newest link: list answers newest first.
const newest = async (kind) => (await listed(kind))[0];

for (const kind of KINDS) {
  test(`${kind.kind} links: the password rule`, options, async () => {
    const cases = [
      // [password sent, status, error, protected]
      ['seven77', 400, 'password must be at least 8 characters'],
      ['x'.repeat(65), 400, 'password must be at most 64 characters'],
      [123, 400, 'password must be text or null'],
      ['   ', 200, null, false],
      [null, 200, null, false],
      ['  eight888  ', 200, null, true],
      ['é'.repeat(64), 200, null, true],
    ];
    for (const [password, status, error, isProtected] of cases) {
      const answer = await create(kind, { password });
      assert.equal(answer.status, status, `${JSON.stringify(password)}: ${JSON.stringify(answer.body)}`);
      if (error) {
        assert.equal(answer.body.error, error);
        continue;
      }
      assert.equal((await newest(kind)).has_password, isProtected, JSON.stringify(password));
      const token = tokenOf(kind, answer.body.url);
      assert.equal((await openPage(kind, token)).status, isProtected ? 401 : 200);
      if (isProtected)
        assert.equal((await openPage(kind, token, basicAuth(password.trim()))).status, 200, 'the trimmed password opens it');
    }
  });

  test(`${kind.kind} links: the expiry choices, and an expired link is gone`, options, async () => {
    const DAY = 86400000;
    const cases = [
      ['7d', 7 * DAY],
      ['30d', 30 * DAY],
      ['18m', 547 * DAY],
      ['never', null],
    ];
    for (const [expiresIn, lifetime] of cases) {
      const before = Date.now();
      assert.equal((await create(kind, { expires_in: expiresIn })).status, 200, expiresIn);
      const { expires_at: expiresAt } = await newest(kind);
      if (lifetime === null) assert.equal(expiresAt, null);
      // Months are calendar months: 18 of them are 546 to 549 days.
      else assert.ok(Math.abs(Date.parse(expiresAt) - before - lifetime) < 3 * DAY, `${expiresIn}: ${expiresAt}`);
    }
    const refused = await create(kind, { expires_in: 'forever' });
    assert.equal(refused.status, 400);
    assert.equal(refused.body.error, 'expires_in must be 7d, 30d, 18m or never');

    const link = await create(kind);
    const { id } = await newest(kind);
    await must(service.from('share_links').update({ expires_at: new Date(Date.now() - 1000).toISOString() }).eq('id', id), 'expire');
    assert.equal((await openPage(kind, tokenOf(kind, link.body.url))).status, 404);
    assert.ok(!(await listed(kind)).some((entry) => entry.id === id), 'an expired link is not listed');
  });

  test(`${kind.kind} links: revoking`, options, async () => {
    const link = await create(kind);
    const token = tokenOf(kind, link.body.url);
    const { id } = await newest(kind);
    assert.equal((await openPage(kind, token)).status, 200);
    const other = KINDS.find((k) => k !== kind);
    const cases = [
      // [what, caller, kind called, share id, status]
      ['a stranger', stranger, kind, id, 403],
      ['an unknown link', owner, kind, uid('share'), 404],
      ["through the other kind's function", owner, other, id, 404],
      ['the owner', owner, kind, id, 200],
      ['again', owner, kind, id, 200],
    ];
    for (const [what, user, through, shareId, status] of cases) {
      const answer = await call(through, user, { action: 'revoke', share_id: shareId });
      assert.equal(answer.status, status, `${what}: ${JSON.stringify(answer.body)}`);
      if (status === 200) assert.deepEqual(answer.body, { success: true });
      assert.equal((await openPage(kind, token)).status, status === 200 ? 404 : 200, `${what}: the page`);
    }
    assert.ok(!(await listed(kind)).some((entry) => entry.id === id), 'a revoked link is not listed');
  });

  test(`${kind.kind} links: wrong passwords are bounded per client and per link`, options, async () => {
    const link = await create(kind, { password: 'right-password' }, guarded.url);
    assert.equal(link.status, 200, JSON.stringify(link.body));
    await assertPasswordGuessesBounded((token, headers) => openPage(kind, token, headers, guarded.url),
      tokenOf(kind, link.body.url), 'right-password');
  });
}

// Every kind's page checks passwords through the same code: one kind shows it.
test('wrong passwords of a link spread over many addresses are slowed', options, async () => {
  const [kind] = KINDS;
  const link = await create(kind, { password: 'right-password' }, guarded.url);
  assert.equal(link.status, 200, JSON.stringify(link.body));
  await assertGuessingSpreadOverAddressesSlowed((token, headers) => openPage(kind, token, headers, guarded.url),
    tokenOf(kind, link.body.url), 'right-password');
});
