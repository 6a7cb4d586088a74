// The Rapid Budget page in Chromium against the local backend, with the exchange-rate services and the
// assistant's model on loopback: an offer read from a document and then from a pasted e-mail, two crew
// with travel days, flights and a stay priced at the fake's rate, the review refusing to go on while no rate
// can be had and going on after "Retry", the contingency priced again without a new rate, the offer saved
// and turned into an offer tour whose budget page holds its lines.
// The front end is built for this file with the rate fakes' addresses (the rate services are build settings).
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { rm } from 'node:fs/promises';
import { eventually, insertAsService, readBackendEnv, serviceRows } from './support/accounts.mjs';
import { launchBrowser, moveWithinApp, serveDist } from './support/browser.mjs';
import { buildWithSettings } from './support/buildWithSettings.mjs';
import { ownedTour, signedInBudgetPage } from './support/budgetPages.mjs';
import { startRateFakes } from './support/rateFakes.mjs';
import { shootBoth } from './support/screens.mjs';
import { startExtraServer, startFakeProvider } from '../../backend/tests/features/support/extraServer.mjs';

const EMAIL_OFFER = {
  venue_name: 'O2 Academy', venue_city: 'Glasgow', venue_country: 'Germany', show_date: '2025-06-14',
  offer_amount: 10000, offer_currency: 'EUR', buyout_amount: 500, agent_commission_rate: 10,
};
const DOCUMENT_OFFER = { venue_name: 'Barrowland Ballroom', venue_city: 'Glasgow', venue_country: 'United Kingdom', show_date: '2025-07-01', offer_amount: 4000, offer_currency: 'GBP' };
const PASTED = 'Hi, we can offer EUR 10,000 for O2 Academy on 14 June 2025, plus a 500 hotel buyout. Agent 10%.';

let backend;
let fakes;
let dist;
let site;
let provider;
let extra;
let browser;

/** Both themes from the top of the page (a scrolled page draws the frame's sticky bar mid-shot). */
async function shoot(page, name, options) {
  await page.evaluate('window.scrollTo(0, 0)');
  await shootBoth(page, name, options);
}
const rateAnswer = 'I cannot say';

before(async () => {
  backend = await readBackendEnv();
  fakes = await startRateFakes();
  provider = await startFakeProvider((_, body) => {
    const prompt = String(body?.prompt ?? '');
    if (prompt.startsWith('Extract offer details')) return { status: 200, body: { answer: EMAIL_OFFER } };
    if (prompt.startsWith('Read the attached document')) return { status: 200, body: { answer: DOCUMENT_OFFER } };
    if (prompt.startsWith('What is the current exchange rate')) return { status: 200, body: { answer: rateAnswer } };
    return { status: 200, body: { answer: {} } };
  });
  extra = await startExtraServer({ TOURVANE_MODEL_PROVIDER_URL: provider.url, TOURVANE_MODEL_PROVIDER_KEY: 'e2e-model-key' });
  dist = await buildWithSettings(backend, fakes.settings, 'tourvane-rapid-budget-');
  site = await serveDist(dist);
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await site?.close();
  await extra?.stop();
  await provider?.stop();
  await fakes?.close();
  if (dist) await rm(dist, { recursive: true, force: true });
});

test('rapid budget: an offer read, priced, saved and turned into an offer tour', { timeout: 300000 }, async (t) => {
  const owner = await ownedTour(backend, 'rapid');
  for (const name of ['Alex Rigger', 'Sam Monitors']) {
    await insertAsService(backend, 'crew_members', {
      id: randomUUID(), artist_name: owner.artistName, crew_name: name, role: 'Tech', show_day_rate: 300, travel_day_rate: 150, per_diem_rate: 40, home_location: 'London',
    });
  }
  const { page, alerts } = await signedInBudgetPage(t, site, browser.context, owner.email);
  for (const name of ['invoke-ai', 'extract-file-data']) {
    await page.route(`${backend.BACKEND_URL}/functions/v1/${name}`, async (route) => {
      await route.fulfill({ response: await route.fetch({ url: `${extra.url}/functions/v1/${name}` }) });
    });
  }

  await moveWithinApp(page, '/rapid-budget');
  await page.getByRole('heading', { name: 'Rapid Budget' }).waitFor();
  const wizard = page.getByTestId('offer-wizard');
  const next = wizard.getByRole('button', { name: 'Continue' });
  assert.equal(await next.isDisabled(), true, 'no offer yet');

  // A document fills the form; a pasted e-mail then replaces it and becomes the notes.
  await wizard.getByRole('tab', { name: 'Upload File' }).click();
  await wizard.getByTestId('offer-file-input').setInputFiles({ name: 'offer.pdf', mimeType: 'application/pdf', buffer: Buffer.from('%PDF-1.4\n% offer\n') });
  await page.waitForFunction("document.querySelector('#offer-venue')?.value === 'Barrowland Ballroom'");
  assert.equal(await wizard.getByLabel('Show Date *').inputValue(), '2025-07-01');
  await wizard.getByRole('tab', { name: 'Paste Email' }).click();
  await wizard.getByLabel('Paste offer email or text').fill(PASTED);
  await wizard.getByRole('button', { name: 'Extract with AI' }).click();
  await page.waitForFunction("document.querySelector('#offer-venue')?.value === 'O2 Academy'");
  const values = await Promise.all(['Offer Amount *', 'Currency', 'Buyout Amount', 'Withholding Tax Rate (%)', 'Agent Commission (%)', 'Notes'].map((label) => wizard.getByLabel(label).inputValue()));
  assert.deepEqual(values, ['10000', 'EUR', '500', '15', '10', PASTED]);
  await wizard.getByText('Auto-set based on Germany').waitFor();
  await shoot(page, 'rapid-offer-details');
  await next.click();

  // The artist's two crew, both ticked.
  await wizard.getByLabel('Select Artist *').selectOption({ label: owner.artistName });
  await wizard.getByRole('button', { name: 'Select All' }).click();
  await wizard.getByTestId('offer-crew-count').getByText('2 crew members selected').waitFor();
  await shoot(page, 'rapid-crew');
  await next.click();

  // Flights bring airport transfers of 300 and travel days; two rooms for three nights.
  await wizard.getByRole('radio', { name: /^Flights/ }).click();
  assert.equal(await wizard.getByLabel('Shared cost 1 amount').inputValue(), '300');
  await wizard.getByLabel('Number of travel days').fill('2');
  await wizard.getByLabel('Number of Rooms').fill('2');
  await wizard.getByLabel('Rate per Room (£)').fill('100');
  await wizard.getByLabel('Number of Nights').fill('3');
  await wizard.getByTestId('offer-stay-total').getByText('£600.00').waitFor();
  assert.equal(await wizard.getByTestId('offer-crew-travel-row').count(), 2);
  await shoot(page, 'rapid-travel');

  // No rate service and an unreadable answer: the review stops and says so; "Retry" reaches the service.
  const latest = `${fakes.settings.TOURVANE_LATEST_RATES_URL}/EUR`;
  await page.route(latest, (route) => route.abort());
  await next.click();
  const failed = wizard.getByTestId('offer-rate-failed');
  await failed.getByText('Could not get a valid exchange rate from EUR to GBP. Check your connection and try again.').waitFor();
  assert.equal(await wizard.getByRole('button', { name: 'Calculate', exact: true }).isDisabled(), true, 'no figures without a rate');
  await shoot(page, 'rapid-rate-failed', { fullPage: false });
  await page.unroute(latest);
  await failed.getByRole('button', { name: 'Retry' }).click();

  const income = wizard.getByTestId('offer-income-breakdown');
  await income.getByText('(£8,500.00 @ 0.8500)').waitFor();
  await wizard.getByTestId('offer-net-income').getByText('£6,800.00').waitFor();
  const crewLines = await wizard.getByTestId('offer-crew-cost').allTextContents();
  assert.equal(crewLines.length, 2);
  for (const line of crewLines) assert.match(line, /£720\.00Show: £300\.00 \| Travel: £300\.00 \| PD: £120\.00$/);
  await wizard.getByTestId('offer-crew-total').getByText('£1,440.00').waitFor();
  const result = wizard.getByTestId('offer-result');
  await result.getByText('£4,460.00').waitFor();

  // 10 % more on 2,340 of costs, at the same rate: nothing is asked again.
  const asked = [fakes.asked.length, provider.requests.length];
  await wizard.getByRole('radio', { name: '10%' }).click();
  await result.getByText('Contingency (10%)').waitFor();
  assert.equal(await wizard.getByTestId('offer-estimated').textContent(), 'Estimated Profit:£4,226.00');
  assert.deepEqual([fakes.asked.length, provider.requests.length], asked, 'no new rate was asked for');
  await shoot(page, 'rapid-review');

  await wizard.getByRole('button', { name: 'Calculate', exact: true }).click();
  const summary = wizard.getByTestId('offer-summary');
  await summary.getByText('O2 Academy • Glasgow • Germany').waitFor();
  await summary.getByText('Sat, 14 Jun 2025').waitFor();
  assert.equal(await summary.getByTestId('offer-summary-result').textContent(), '£4,226.00');
  await summary.getByText('Crew Travel').count().then((count) => assert.equal(count, 0, 'no crew travel cost, no line'));
  await summary.getByRole('button', { name: 'Save Budget' }).click();
  await summary.getByText('Budget saved!').waitFor();
  const [saved] = await eventually(backend, `rapid_budgets?artist_id=eq.${owner.artistId}&select=status,net_income_gbp,estimated_profit,exchange_rate,budget_contingency,total_crew_costs,created_by,tour_id`);
  assert.deepEqual(
    [saved.status, Number(saved.net_income_gbp), Number(saved.estimated_profit), Number(saved.exchange_rate), Number(saved.budget_contingency), Number(saved.total_crew_costs), saved.tour_id],
    ['completed', 6800, 4226, 0.85, 10, 1440, null],
  );
  assert.equal(saved.created_by, owner.userId);
  await shoot(page, 'rapid-summary');

  await summary.getByRole('button', { name: 'Convert to Standard Tour' }).click();
  await summary.getByRole('link', { name: 'View Created Tour' }).waitFor();
  const [tour] = await eventually(backend, `tours?artist_name=eq.${encodeURIComponent(owner.artistName)}&status=eq.offer&select=id,name,status,start_date,end_date,budget_currency,notes`);
  assert.deepEqual([tour.name, tour.start_date, tour.end_date, tour.budget_currency, tour.notes], ['O2 Academy - Jun 2025', '2025-06-14', '2025-06-14', 'GBP', PASTED]);
  const rowsOf = (table, select) => eventually(backend, `${table}?tour_id=eq.${tour.id}&select=${select}`);
  const [fee] = await rowsOf('income', 'net_income_gbp,amount_gbp,exchange_rate_to_gbp,scenario_id');
  assert.deepEqual([Number(fee.net_income_gbp), Number(fee.amount_gbp), Number(fee.exchange_rate_to_gbp), fee.scenario_id], [6800, 8500, 0.85, null]);
  const salaries = await rowsOf('salary_line_items', 'crew_name,total_cost,scenario_id');
  assert.deepEqual(salaries.map((line) => [Number(line.total_cost), line.scenario_id]), [[600, null], [600, null]]);
  const lines = await eventually(backend, `budget_items?tour_id=eq.${tour.id}&select=category,description,total_cost,scenario_id&order=description`, (rows) => rows.length === 3);
  assert.deepEqual(lines.map((line) => [line.category, line.description, Number(line.total_cost), line.scenario_id]), [
    ['airfares_ground_transport', 'Airport transfers', 300, null],
    ['per_diems', 'Per Diems - Alex Rigger', 120, null],
    ['per_diems', 'Per Diems - Sam Monitors', 120, null],
  ]);
  const [stay] = await rowsOf('accommodation_line_items', 'number_of_rooms,total_cost,scenario_id');
  assert.deepEqual([Number(stay.number_of_rooms), Number(stay.total_cost), stay.scenario_id], [2, 600, null]);
  assert.equal((await serviceRows(backend, `tour_dates?tour_id=eq.${tour.id}&select=name`))[0].name, 'O2 Academy');

  // The tour's budget page shows the offer's lines in its default scenario.
  await moveWithinApp(page, `/tour-budget?id=${tour.id}`);
  await page.getByRole('heading', { name: 'O2 Academy - Jun 2025 - Budget' }).waitFor();
  await page.getByRole('tab', { name: 'Salaries' }).click();
  await page.getByTestId('tour-budget').getByText('Sam Monitors').first().waitFor();
  await page.getByRole('tab', { name: 'Accommodation & Transport' }).click();
  await page.getByTestId('tour-budget').getByText('Airport transfers').first().waitFor();
  assert.deepEqual(alerts.errors, [], 'no failure was shown');
});
