// Budget share links: a tour's budget viewers list them, only its budget
// editors create and revoke them; the public page shows one scenario's budget
// with figures worked out exactly by the budget's money rules, every value
// escaped, under a strict content policy; it honours the hide and include
// options, asks for a password, counts its views, and answers 404 for unknown,
// revoked, expired and foreign links.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { createHash, randomBytes, randomUUID } from 'node:crypto';
import { backendUrl, publicKey, serviceClient, signedInUser, uid } from './support/backend.mjs';
import { assertPasswordAndUnknownTokens, assertPasswordGuessesBounded, guessingBudgets } from './support/shareLinks.mjs';
import { startExtraServer } from './support/extraServer.mjs';

const service = serviceClient();
let owner;
let moduleEditor;
let moduleViewer;
let plainEditor;
let stranger;
let tourId;
let defaultId;
let acousticId;
let strangersScenario;

const ok = async (promise, what) => {
  const { data, error } = await promise;
  assert.equal(error, null, `${what}: ${error?.message}`);
  return data;
};

async function share(user, body) {
  const response = await fetch(`${backendUrl}/functions/v1/share-budget-token`, {
    method: 'POST',
    headers: { apikey: publicKey, 'Content-Type': 'application/json', ...(user ? { Authorization: `Bearer ${user.session.access_token}` } : {}) },
    body: JSON.stringify(body),
  });
  return { status: response.status, body: await response.json() };
}

const noOptions = { hide_actuals: false, hide_notes: false, hide_adjustments: false, include_expenses: false, include_cash_tracker: false };
const createBody = (extra = {}) => ({ action: 'create', tour_id: tourId, scenario_id: defaultId, share_options: noOptions, password: null, is_locked: false, expires_in: '30d', ...extra });
const tokenOf = (url) => url.split('/share/budget/')[1];
const digest = (token) => createHash('sha256').update(token).digest('hex');
const openPage = (token, headers = {}) => fetch(`${backendUrl}/share/budget/${token}`, { headers });
const pageOf = async (extra) => {
  const answer = await share(owner, createBody(extra));
  assert.equal(answer.status, 200, JSON.stringify(answer.body));
  const page = await openPage(tokenOf(answer.body.url));
  assert.equal(page.status, 200);
  return page.text();
};

before(async () => {
  [owner, moduleEditor, moduleViewer, plainEditor, stranger] = await Promise.all(
    ['bshare-owner', 'bshare-editor', 'bshare-viewer', 'bshare-plain', 'bshare-stranger'].map((tag) => signedInUser(tag)));
  const artistId = uid('artist');
  tourId = uid('tour');
  defaultId = uid('scenario');
  acousticId = uid('scenario');
  await ok(service.from('artists').insert({ id: artistId, name: `Budget share ${randomUUID()}`, owner_email: owner.email }), 'artist');
  await ok(service.from('tours').insert({ id: tourId, name: 'Autumn <Run> & more', artist_id: artistId, starting_cash: 100, budget_currency: 'GBP' }), 'tour');
  const editorMember = uid('member');
  const viewerMember = uid('member');
  await ok(service.from('artist_members').insert([
    { id: editorMember, artist_id: artistId, user_id: moduleEditor.id, role: 'editor' },
    { id: viewerMember, artist_id: artistId, user_id: moduleViewer.id, role: 'viewer' },
    { id: uid('member'), artist_id: artistId, user_id: plainEditor.id, role: 'editor' },
  ]), 'members');
  await ok(service.from('user_module_access').insert([
    { id: uid('uma'), artist_member_id: editorMember, module: 'budgeting' },
    { id: uid('uma'), artist_member_id: viewerMember, module: 'budgeting' },
  ]), 'modules');
  await ok(service.from('budgets').insert([
    { id: defaultId, tour_id: tourId, name: 'Default Budget', is_default: true, contingency_type: 'percentage', contingency_value: 10, notes: 'Promoter pays <catering>' },
    { id: acousticId, tour_id: tourId, name: 'Acoustic', is_default: false },
  ]), 'scenarios');

  // The default scenario: a salary of 900 with 200 allocated from a live expense, 75 from a deleted one and an
  // adjustment of -50 (actual 150); two budget items of 0.10 (no scenario) and 0.20 with a manual actual of
  // 5.005. Subtotal 900.30, 10 % contingency 90.03, total 990.33; actual 155.005; variance 835.325.
  const salaryId = uid('salary');
  const tiesId = uid('item');
  const taxiId = uid('expense');
  await ok(service.from('salary_line_items').insert({ id: salaryId, tour_id: tourId, scenario_id: defaultId, crew_name: 'Sam <Lead>', role: 'Tour manager', total_cost: 900, notes: 'Paid weekly' }), 'salary');
  await ok(service.from('budget_items').insert([
    { id: uid('item'), tour_id: tourId, scenario_id: null, category: 'misc_expenses', description: 'Gaffer tape & <b>glue</b>', total_cost: 0.1 },
    { id: tiesId, tour_id: tourId, scenario_id: defaultId, category: 'misc_expenses', description: 'Cable ties', total_cost: 0.2 },
  ]), 'items');
  await ok(service.from('accommodation_line_items').insert({ id: uid('acc'), tour_id: tourId, scenario_id: acousticId, hotel_name: 'Acoustic Inn', total_cost: 500 }), 'other scenario');
  await ok(service.from('expenses').insert({ id: taxiId, tour_id: tourId, category: 'misc_expenses', description: 'Taxi to venue', amount: 20, currency: 'GBP', payment_method: 'cash', expense_date: '2026-10-02' }), 'expense');
  await ok(service.from('budget_allocations').insert([
    { id: uid('alloc'), tour_id: tourId, expense_id: taxiId, budget_line_type: 'salary', budget_line_id: salaryId, allocated_amount: 200 },
    { id: uid('alloc'), tour_id: tourId, expense_id: uid('gone'), budget_line_type: 'salary', budget_line_id: salaryId, allocated_amount: 75 },
  ]), 'allocations');
  await ok(service.from('actual_adjustments').insert({ id: uid('adj'), tour_id: tourId, scenario_id: defaultId, line_type: 'salary', line_item_id: salaryId, amount: -50, note: 'Refund <deposit>' }), 'adjustment');
  await ok(service.from('manual_actuals').insert({ id: uid('manual'), tour_id: tourId, scenario_id: defaultId, line_type: 'budget_line_item', line_item_id: tiesId, amount: 5.005 }), 'manual');
  await ok(service.from('cash_entries').insert({ id: uid('cash'), tour_id: tourId, date: '2026-10-01', description: 'Merch float', amount: 50, currency: 'EUR' }), 'cash');

  const strangerArtist = uid('artist');
  const strangerTour = uid('tour');
  strangersScenario = uid('scenario');
  await ok(service.from('artists').insert({ id: strangerArtist, name: `Stranger share ${randomUUID()}`, owner_email: stranger.email }), 'stranger artist');
  await ok(service.from('tours').insert({ id: strangerTour, name: 'Elsewhere', artist_id: strangerArtist }), 'stranger tour');
  await ok(service.from('budgets').insert({ id: strangersScenario, tour_id: strangerTour, name: 'Default Budget', is_default: true }), 'stranger scenario');
});

test('rights: viewers list, only editors with the budget create and revoke; others 403, no session 401', async () => {
  const cases = [
    [owner, 200, 200],
    [moduleEditor, 200, 200],
    [moduleViewer, 200, 403],
    [plainEditor, 403, 403],
    [stranger, 403, 403],
  ];
  for (const [user, list, create] of cases) {
    assert.equal((await share(user, { action: 'list', tour_id: tourId })).status, list, `${user.email} list`);
    assert.equal((await share(user, createBody())).status, create, `${user.email} create`);
  }
  assert.equal((await share(null, createBody())).status, 401);
  const entry = (await share(owner, { action: 'list', tour_id: tourId })).body.shares[0];
  for (const user of [moduleViewer, plainEditor, stranger]) {
    assert.equal((await share(user, { action: 'revoke', share_id: entry.id })).status, 403, `${user.email} revoke`);
  }
  assert.equal((await share(owner, { action: 'revoke', share_id: 'no-such-share' })).status, 404);
});

test('create refuses what it cannot honour', async () => {
  const cases = [
    [{ scenario_id: strangersScenario }, /not one of this tour's/],
    [{ scenario_id: 42 }, /scenario_id/],
    [{ expires_in: '1y' }, /expires_in/],
    [{ password: 42 }, /password/],
    [{ password: 'x'.repeat(65) }, /at most 64/],
    [{ password: 'a' }, /at least 8/],
    [{ password: ' seven7 ' }, /at least 8/],
    [{ action: 'publish' }, /action/],
  ];
  for (const [change, message] of cases) {
    const answer = await share(owner, createBody(change));
    assert.equal(answer.status, 400, JSON.stringify(change));
    assert.match(answer.body.error, message);
  }
  assert.equal((await share(owner, createBody({ password: 'é'.repeat(64) }))).status, 200, '64 characters of two bytes each');
});

test('a link keeps only digests, names its scenario and answers its address once', async () => {
  const answer = await share(moduleEditor, createBody({ password: 'open sesame', expires_in: '7d', scenario_id: acousticId }));
  assert.equal(answer.status, 200);
  assert.match(answer.body.url, /\/share\/budget\/[A-Za-z0-9_-]{43}$/);
  const token = tokenOf(answer.body.url);
  const row = (await ok(service.from('share_links').select('*').eq('token_sha256', digest(token)), 'row'))[0];
  assert.deepEqual([row.kind, row.share_options.scenario_id, row.created_by], ['budget', acousticId, moduleEditor.id]);
  assert.match(row.password_hash, /^\$argon2id\$/);
  assert.ok(!JSON.stringify(row).includes(token) && !JSON.stringify(row).includes('open sesame'));
  const days = (Date.parse(row.expires_at) - Date.now()) / 86_400_000;
  assert.ok(days > 6.9 && days <= 7, `expires in ${days} days`);
  const listed = (await share(moduleViewer, { action: 'list', tour_id: tourId })).body.shares.find((s) => s.id === row.id);
  assert.deepEqual({ ...listed, id: undefined, expires_at: undefined, share_options: undefined, day_count: undefined }, {
    id: undefined, expires_at: undefined, share_options: undefined, day_count: undefined,
    scenario_id: acousticId, is_locked: false, has_password: true, view_count: 0, last_viewed_at: null,
  });
});

test('the page: the scenario\'s lines by category with exact figures, escaped, under a strict policy', async () => {
  const answer = await share(owner, createBody());
  const page = await openPage(tokenOf(answer.body.url));
  assert.equal(page.status, 200);
  assert.equal(page.headers.get('content-security-policy'), "default-src 'none'; style-src 'unsafe-inline'");
  const html = await page.text();
  const shown = [
    'Autumn &lt;Run&gt; &amp; more', 'Default Budget', 'Live budget', 'Promoter pays &lt;catering&gt;',
    'Sam &lt;Lead&gt;', 'Tour manager', 'Paid weekly', '£900.00', '£150.00', '+£750.00', 'Adjustment -£50.00 · Refund &lt;deposit&gt;',
    'Gaffer tape &amp; &lt;b&gt;glue&lt;/b&gt;', 'Cable ties', '£0.10', '£5.01', 'Total Misc Expenses', '£0.30', '-£4.71',
    '£900.30', 'Contingency (10%)', '£90.03', '£990.33', '£155.01', '+£835.33',
  ];
  for (const text of shown) assert.ok(html.includes(text), `shows ${text}`);
  for (const text of ['Acoustic Inn', '£500.00', '£225.00', '<b>glue', 'Taxi to venue', 'Cash Tracker', '<script']) {
    assert.ok(!html.includes(text), `leaves out ${text}`);
  }
});

test('options: hidden parts are left out, extra data only when included', async () => {
  const hidden = await pageOf({ share_options: { ...noOptions, hide_actuals: true, hide_notes: true } });
  for (const text of ['£900.00', '£990.33']) assert.ok(hidden.includes(text), `keeps ${text}`);
  for (const text of ['Actual', 'Variance', '£150.00', '+£750.00', 'Paid weekly', 'Promoter pays', 'Adjustment']) {
    assert.ok(!hidden.includes(text), `hides ${text}`);
  }
  const noAdjustments = await pageOf({ share_options: { ...noOptions, hide_adjustments: true } });
  assert.ok(noAdjustments.includes('£150.00') && !noAdjustments.includes('Refund'), 'the actual stays, the adjustment is not listed');

  const extras = await pageOf({ share_options: { ...noOptions, include_expenses: true, include_cash_tracker: true } });
  for (const text of ['Expenses', 'Taxi to venue', '2026-10-02', '£20.00', 'Cash Tracker', 'Starting Cash', '£100.00', 'Merch float', '+€50.00', 'Cash on Hand', '€50.00 · £80.00']) {
    assert.ok(extras.includes(text), `includes ${text}`);
  }
});

test('refusals: unknown, malformed, revoked, expired and day-sheet links 404; a password 401 without the right one; views counted', async () => {
  const protectedToken = tokenOf((await share(owner, createBody({ password: ' open sesame ' }))).body.url);
  await assertPasswordAndUnknownTokens(openPage, protectedToken, 'open sesame');
  const protectedRow = (await ok(service.from('share_links').select('id').eq('token_sha256', digest(protectedToken)), 'row'))[0];
  const entry = (await share(owner, { action: 'list', tour_id: tourId })).body.shares.find((s) => s.id === protectedRow.id);
  assert.equal(entry.view_count, 1, 'only the page served counts');
  assert.ok(entry.last_viewed_at);

  const token = tokenOf((await share(owner, createBody())).body.url);
  const id = (await ok(service.from('share_links').select('id').eq('token_sha256', digest(token)), 'id'))[0].id;
  assert.equal((await openPage(token)).status, 200);
  assert.deepEqual((await share(moduleEditor, { action: 'revoke', share_id: id })).body, { success: true });
  assert.equal((await openPage(token)).status, 404);
  assert.ok(!(await share(owner, { action: 'list', tour_id: tourId })).body.shares.some((s) => s.id === id));

  const expiring = tokenOf((await share(owner, createBody())).body.url);
  await ok(service.from('share_links').update({ expires_at: new Date(Date.now() - 1000).toISOString() }).eq('token_sha256', digest(expiring)), 'expire');
  assert.equal((await openPage(expiring)).status, 404);

  // A day-sheet link's token opens nothing here, and a budget link nothing there.
  const daySheetToken = randomBytes(32).toString('base64url');
  await ok(service.from('share_links').insert({ id: uid('sl'), kind: 'day_sheet', tour_id: tourId, token_sha256: digest(daySheetToken), venue_ids: [] }), 'day sheet link');
  assert.equal((await openPage(daySheetToken)).status, 404);
  const budgetToken = tokenOf((await share(owner, createBody())).body.url);
  assert.equal((await fetch(`${backendUrl}/share/day-sheet/${budgetToken}`)).status, 404);
});

test('a locked link shows the budget as it was; a live one follows changes; a deleted scenario\'s link 404s', async () => {
  const scenario = uid('scenario');
  await ok(service.from('budgets').insert({ id: scenario, tour_id: tourId, name: 'Festival run', is_default: false }), 'scenario');
  await ok(service.from('budget_items').insert({ id: uid('item'), tour_id: tourId, scenario_id: scenario, category: 'production_expenses', description: 'Backline', total_cost: 350 }), 'line');
  const locked = tokenOf((await share(owner, createBody({ scenario_id: scenario, is_locked: true }))).body.url);
  const live = tokenOf((await share(owner, createBody({ scenario_id: scenario }))).body.url);
  await ok(service.from('budget_items').insert({ id: uid('item'), tour_id: tourId, scenario_id: scenario, category: 'production_expenses', description: 'Added later', total_cost: 1 }), 'later');
  const lockedHtml = await (await openPage(locked)).text();
  const liveHtml = await (await openPage(live)).text();
  assert.ok(lockedHtml.includes('Locked snapshot') && lockedHtml.includes('Backline') && !lockedHtml.includes('Added later'));
  assert.ok(liveHtml.includes('Added later') && liveHtml.includes('£351.00') && !liveHtml.includes('Sam &lt;Lead&gt;'));
  await ok(service.from('budgets').delete().eq('id', scenario), 'delete scenario');
  assert.equal((await openPage(live)).status, 404);
});

test('password guesses are bounded per client address and per link', async () => {
  const token = tokenOf((await share(owner, createBody({ password: 'open sesame' }))).body.url);
  const extra = await startExtraServer(guessingBudgets);
  try {
    await assertPasswordGuessesBounded((t, headers) => fetch(`${extra.url}/share/budget/${t}`, { headers }), token, 'open sesame');
  } finally {
    await extra.stop();
  }
});
