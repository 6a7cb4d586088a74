// The Budget Assistant in Chromium against the built front end and the local backend: without a model
// provider the panel names the missing setting; with a fake provider on loopback (behind a second server
// instance) instructions and dropped quotes become proposals that are reviewed and applied, and a proposal
// naming another tour's line changes nothing there.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { eventually, insertAsService, readBackendEnv } from './support/accounts.mjs';
import { moveWithinApp } from './support/browser.mjs';
import { ownedTour, signedInBudgetPage } from './support/budgetPages.mjs';
import { shootBoth } from './support/screens.mjs';
import { useSite } from './support/harness.mjs';
import { routeAssistantToFake, useFakeModel } from './support/modelFakes.mjs';

const shared = useSite();
const OTHER_LINE = randomUUID();

/** Canned answers by what the prompt asks about. */
const ANSWERS = [
  ['book the station hotel', { actions: [{ type: 'create', entity: 'Hotel', confidence: 92, source_snippet: 'Station Hotel 2 rooms', data: { date: '2026-09-02', location: 'Leeds', hotel_name: 'Station Hotel', number_of_rooms: 2, rate_per_room: 90, total_cost: 180, tour_id: 'elsewhere', created_by: 'model' } }], summary: 'One hotel' }],
  ['book flights', { actions: [{ type: 'create', entity: 'Flights', confidence: 95, data: { description: 'BA 1432', total_cost: 89 } }], summary: 'One flight' }],
  ['raise the other crew', { actions: [{ type: 'update', entity: 'SalaryLineItem', id: OTHER_LINE, confidence: 99, data: { total_cost: 1 } }], summary: 'One raise' }],
  ['ferry-quote.pdf', { actions: [
    { type: 'create', entity: 'BudgetLineItem', confidence: 65, data: { category: 'airfares_ground_transport', description: 'Ferry A', quantity: 1, unit_cost: 100, total_cost: 100 } },
    { type: 'create', entity: 'BudgetLineItem', confidence: 70, data: { category: 'airfares_ground_transport', description: 'Ferry B', quantity: 1, unit_cost: 200, total_cost: 200 } },
    { type: 'create', entity: 'Income', confidence: 95, is_alternative: true, data: { description: 'Promoter offer', amount: 80, net_income_gbp: 50 } },
  ], summary: '' }],
];

let backend;
before(async () => {
  backend = await readBackendEnv();
});
const fake = useFakeModel(ANSWERS);

test('assistant: proposals reviewed and applied to this tour only', { timeout: 240000 }, async (t) => {
  const owner = await ownedTour(backend, 'assistant');
  const otherTour = randomUUID();
  await insertAsService(backend, 'tours', { id: otherTour, name: 'Someone else', artist_id: owner.artistId, artist_name: owner.artistName });
  await insertAsService(backend, 'salary_line_items', { id: OTHER_LINE, tour_id: otherTour, crew_name: 'Other crew', total_cost: 500 });

  const { page } = await signedInBudgetPage(t, shared.site, shared.browser.context, owner.email);
  await moveWithinApp(page, `/tour-budget?id=${owner.tourId}`);
  await page.getByRole('heading', { name: `${owner.tourName} - Budget` }).waitFor();
  const [scenario] = await eventually(backend, `budgets?tour_id=eq.${owner.tourId}&select=id`);
  await page.getByRole('tab', { name: 'Accommodation & Transport' }).click();
  const panel = page.getByTestId('budget-assistant');
  const instruction = panel.getByLabel('Instruction');
  const message = panel.getByTestId('assistant-message');

  // The local server has no model provider.
  await instruction.fill('Book the station hotel');
  await panel.getByRole('button', { name: 'Suggest changes' }).click();
  await message.getByText("Error: The assistant's model provider is not set up on this server yet. An administrator can turn it on by setting TOURVANE_MODEL_PROVIDER_URL.").waitFor();

  await routeAssistantToFake(page, backend, fake);

  // "Hotel" is an accommodation line of this tour and scenario; the model's tour and author are ignored.
  await panel.getByRole('button', { name: 'Suggest changes' }).click();
  const review = panel.getByTestId('assistant-review');
  await review.getByText('Station Hotel — Leeds — 2026-09-02').waitFor();
  await review.getByText('1 of 1 selected').waitFor();
  await review.getByText('From: "Station Hotel 2 rooms"').waitFor();
  await review.getByLabel('Rooms').fill('3');
  await review.getByText('£270.00').waitFor();
  await review.getByRole('button', { name: 'Add 1 item' }).click();
  await message.getByText('Added 1 item', { exact: true }).waitFor();
  assert.equal(await instruction.inputValue(), '', 'the instruction is cleared');
  const [hotel] = await eventually(backend, `accommodation_line_items?tour_id=eq.${owner.tourId}&select=hotel_name,total_cost,number_of_rooms,scenario_id,created_by`);
  assert.deepEqual([hotel.hotel_name, Number(hotel.total_cost), Number(hotel.number_of_rooms), hotel.scenario_id], ['Station Hotel', 270, 3, scenario.id]);
  assert.notEqual(hotel.created_by, 'model');
  await page.getByTestId('tour-budget').getByText('Station Hotel', { exact: false }).first().waitFor();

  // An unknown entity word fails; an update of another tour's line is refused.
  await instruction.fill('Book flights');
  await panel.getByRole('button', { name: 'Suggest changes' }).click();
  await review.getByRole('button', { name: 'Add 1 item' }).click();
  await message.getByText('Added 0 items (1 failed — Unknown entity "Flights")').waitFor();
  await review.getByRole('button', { name: 'Cancel' }).click();
  await instruction.fill('Raise the other crew');
  await panel.getByRole('button', { name: 'Suggest changes' }).click();
  await review.getByRole('button', { name: 'Add 1 item' }).click();
  await message.getByText(`Added 0 items (1 failed — No SalaryLineItem ${OTHER_LINE} in this tour)`).waitFor();
  await review.getByRole('button', { name: 'Cancel' }).click();
  const [other] = await eventually(backend, `salary_line_items?id=eq.${OTHER_LINE}&select=total_cost`);
  assert.equal(Number(other.total_cost), 500);

  // Four files are refused before anything is sent; one quote is analysed after saying what it is.
  const pdf = (name) => ({ name, mimeType: 'application/pdf', buffer: Buffer.from('%PDF-1.4\n% quote\n') });
  const asked = fake.provider.requests.length;
  const files = panel.getByTestId('assistant-file-input');
  await files.setInputFiles(['a.pdf', 'b.pdf', 'c.pdf', 'd.pdf'].map(pdf));
  await message.getByText('Please drop 3 files or fewer at once.').waitFor();
  assert.equal(fake.provider.requests.length, asked, 'nothing was sent');
  const kind = panel.getByTestId('assistant-file-kind');
  const expense = kind.getByRole('button', { name: 'Actual expense' });
  await files.setInputFiles(['a.pdf', 'b.pdf'].map(pdf));
  await kind.getByText('What kind of file are these?').waitFor();
  assert.equal(await expense.isDisabled(), true);
  assert.equal(await expense.getAttribute('title'), 'Pick one file at a time for expenses');
  await kind.getByRole('button', { name: 'Cancel' }).click();
  await files.setInputFiles([pdf('ferry-quote.pdf')]);
  await kind.getByText('What kind of file is this?').waitFor();
  assert.equal(await expense.isDisabled(), false, 'the expense dialog takes one receipt');
  assert.equal(await expense.getAttribute('title'), null);
  await kind.getByRole('button', { name: 'Quote / estimate' }).click();
  await review.getByText('1 of 3 selected').waitFor();
  await review.getByText('pick one').waitFor();
  const sent = fake.provider.requests.at(-1).body;
  assert.equal(sent.documents[0].media_type, 'application/pdf');
  await shootBoth(page, 'budget-assistant-review');

  // All three combined under a name: one production line of 100 + 200 + 50.
  await review.getByRole('button', { name: 'Select all' }).click();
  await review.getByText('Combine all selected items into a single budget line').click();
  const addGrouped = review.getByRole('button', { name: 'Add 1 grouped line' });
  assert.equal(await addGrouped.isDisabled(), true, 'no name, no grouped line');
  await review.getByLabel('Name').fill('Backline');
  await review.getByText('3 items · total £350.00 → will be added as 1 line').waitFor();
  await addGrouped.click();
  await message.getByText('Added 1 grouped line').waitFor();
  const [line] = await eventually(backend, `budget_items?tour_id=eq.${owner.tourId}&description=eq.Backline&select=category,quantity,unit_cost,total_cost,scenario_id`);
  assert.deepEqual([line.category, Number(line.quantity), Number(line.unit_cost), Number(line.total_cost), line.scenario_id], ['production_expenses', 1, 350, 350, scenario.id]);
  await shootBoth(page, 'budget-assistant-applied');

  // A paid receipt goes to the expense dialog, stored and read there.
  await files.setInputFiles([pdf('paid-receipt.pdf')]);
  await expense.click();
  const expenseDialog = page.getByTestId('manual-expense-dialog');
  await expenseDialog.getByRole('heading', { name: 'Review & Save Expense' }).waitFor();
  await expenseDialog.getByRole('button', { name: 'View Receipt' }).waitFor();
  assert.match(fake.provider.requests.at(-1).body.prompt, /receipt or invoice image/);
  await expenseDialog.getByRole('button', { name: 'Cancel' }).click();
});
