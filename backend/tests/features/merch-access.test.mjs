// Merchandise rows: everyone who reaches a tour reads them; the users the merch
// module admits for the tour (artist owner and admins, a member holding the
// module, super administrators) write them, and change only the merch fields of
// its show dates and its card-processor fields unless they edit the tour anyway.
// Files the rows name open for every reader of the row.
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { serviceClient, signedInUser, uid, must } from './support/backend.mjs';
import { objectAddress, readable } from './support/files.mjs';

const options = { timeout: 120000 };
let t;

before(async () => {
  const tags = ['m-owner', 'm-seller', 'm-editor', 'm-tour-editor', 'm-stranger', 'm-viewer'];
  const [owner, seller, editor, tourEditor, stranger, viewer] = await Promise.all(tags.map((tag) => signedInUser(tag)));
  const service = serviceClient();
  const artist = { id: uid('artist'), name: `Merch band ${uid('n')}`, owner_email: owner.email };
  const tour = { id: uid('tour'), name: 'Merch tour', artist_id: artist.id };
  const date = { id: uid('date'), tour_id: tour.id, date: '2027-05-01', venue_name: 'Roundhouse' };
  const item = { id: uid('item'), tour_id: tour.id, name: 'Tour Tee', variants: ['S', 'M'] };
  const sellerMember = uid('member');
  await must(service.from('artists').insert(artist), 'artist');
  await must(service.from('tours').insert(tour), 'tour');
  await must(service.from('tour_dates').insert(date), 'date');
  await must(service.from('merch_items').insert(item), 'item');
  await must(service.from('artist_members').insert([
    { id: sellerMember, artist_id: artist.id, user_id: seller.id, role: 'viewer' },
    { id: uid('member'), artist_id: artist.id, user_id: editor.id, role: 'editor' },
    { id: uid('member'), artist_id: artist.id, user_id: viewer.id, role: 'viewer' },
  ]), 'members');
  await must(service.from('user_module_access').insert({ id: uid('uma'), artist_member_id: sellerMember, module: 'merch' }), 'grant');
  await must(service.from('tour_members').insert({ id: uid('tm'), tour_id: tour.id, user_id: tourEditor.id, tour_role: 'editor' }), 'tour member');
  t = { service, owner, seller, editor, tourEditor, stranger, viewer, artist, tour, date, item };
});

const sale = (date, item) => ({
  id: uid('sale'), tour_date_id: date.id, item_id: item.id, item_name_raw: item.name, variant: 'M', quantity: 2,
  unit_price: 25, currency: 'GBP', payment_method: 'card', source: 'manual', upload_id: null, sold_at: new Date().toISOString(),
});
const stored = async (table, id) => (await t.service.from(table).select('*').eq('id', id).maybeSingle()).data;

test('who records a sale of the night: the module admits them, or they only read', options, async () => {
  const cases = [
    { who: 'owner', writes: true, reads: true },
    { who: 'seller', writes: true, reads: true }, // a viewer holding the merch module
    { who: 'editor', writes: false, reads: true }, // an artist editor without it
    { who: 'tourEditor', writes: false, reads: true },
    { who: 'viewer', writes: false, reads: true },
    { who: 'stranger', writes: false, reads: false },
  ];
  for (const c of cases) {
    const row = sale(t.date, t.item);
    await t[c.who].client.from('merch_sales').insert(row);
    const saved = await stored('merch_sales', row.id);
    assert.equal(saved !== null, c.writes, `${c.who} writes`);
    if (saved) {
      assert.equal(Number(saved.unit_price), 25);
      assert.equal(saved.quantity, 2);
    }
    const probe = sale(t.date, t.item);
    await must(t.service.from('merch_sales').insert(probe), 'probe');
    const read = await t[c.who].client.from('merch_sales').select('id').eq('id', probe.id);
    assert.equal(read.data?.length === 1, c.reads, `${c.who} reads`);
    await t[c.who].client.from('merch_sales').delete().eq('id', probe.id);
    assert.equal((await stored('merch_sales', probe.id)) === null, c.writes, `${c.who} deletes`);
  }
});

test('every merch record takes its fields and follows the same rule', options, async () => {
  // A sales file is stored before a record names it.
  const salesFile = `merch-sales/${Date.now()}-${uid('file')}-night.csv`;
  assert.equal((await t.seller.client.storage.from('uploads').upload(salesFile, Buffer.from('item,qty\n'), { contentType: 'text/csv' })).error, null);
  const rows = {
    merch_items: { tour_id: t.tour.id, name: 'Hoodie', variants: ['L'], image_url: null },
    merch_prices: { item_id: t.item.id, variant: '', currency: 'EUR', amount: 24.5 },
    merch_stock: { tour_id: t.tour.id, item_id: t.item.id, variant: 'S', starting_quantity: 40, quantity_on_hand: 28 },
    merch_stock_movements: { item_id: t.item.id, variant: 'S', delta: -1, reason: 'comp', tour_date_id: t.date.id, sale_id: null, notes: 'crew' },
    merch_sales_uploads: { tour_id: t.tour.id, tour_date_id: t.date.id, file_url: salesFile, file_type: 'text/csv', source_platform: 'manual' },
    merch_concessions: { tour_date_id: t.date.id, structure: 'percentage', percentage: 12.5, notes: null },
    merch_seller_fees: { tour_date_id: t.date.id, seller_name: 'Sam', flat_amount: 5, flat_currency: 'GBP', percentage: 2 },
    merch_cash_receipts: { tour_date_id: t.date.id, receipt_type: 'customer_sale', amount: 30, currency: 'GBP', issued_at: new Date().toISOString() },
  };
  for (const [table, fields] of Object.entries(rows)) {
    const mine = { id: uid('row'), ...fields };
    assert.equal((await t.seller.client.from(table).insert(mine)).error, null, `${table} by the seller`);
    const back = await stored(table, mine.id);
    for (const [key, value] of Object.entries(fields)) {
      const got = typeof value === 'number' ? Number(back[key]) : back[key];
      assert.deepEqual(got, value, `${table}.${key}`);
    }
    const theirs = { id: uid('row'), ...fields };
    assert.ok((await t.editor.client.from(table).insert(theirs)).error, `${table} refused to an editor without the module`);
    assert.ok((await t.stranger.client.from(table).insert(theirs)).error, `${table} refused to a stranger`);
    const update = await t.stranger.client.from(table).update({ updated_at: '2031-01-01T00:00:00.000Z' }).eq('id', mine.id).select('id');
    assert.deepEqual(update.data ?? [], [], `${table} not changed by a stranger`);
    assert.deepEqual((await t.stranger.client.from(table).select('id').eq('id', mine.id)).data, [], `${table} hidden from a stranger`);
  }
});

test('the module admits a viewer to the merch fields of show dates and tours, not to the rest', options, async () => {
  const cases = [
    { table: 'tour_dates', id: t.date.id, change: { attendance: 812 }, who: 'seller', took: true },
    { table: 'tour_dates', id: t.date.id, change: { merch_notes: 'Ran out of M' }, who: 'seller', took: true },
    { table: 'tour_dates', id: t.date.id, change: { merch_pushed_to_budget_at: '2027-05-02T00:10:00.000Z' }, who: 'seller', took: true },
    { table: 'tour_dates', id: t.date.id, change: { venue_name: 'Somewhere else' }, who: 'seller', took: false },
    { table: 'tour_dates', id: t.date.id, change: { attendance: 5, venue_name: 'Elsewhere' }, who: 'seller', took: false },
    { table: 'tour_dates', id: t.date.id, change: { attendance: 9 }, who: 'viewer', took: false },
    { table: 'tour_dates', id: t.date.id, change: { venue_name: 'Edited hall' }, who: 'tourEditor', took: true },
    { table: 'tours', id: t.tour.id, change: { card_processor_name: 'SumUp', card_processor_fee_percentage: 1.69 }, who: 'seller', took: true },
    { table: 'tours', id: t.tour.id, change: { name: 'Renamed by the seller' }, who: 'seller', took: false },
    { table: 'tours', id: t.tour.id, change: { card_processor_name: 'Zettle' }, who: 'stranger', took: false },
  ];
  for (const c of cases) {
    const before = await stored(c.table, c.id);
    await t[c.who].client.from(c.table).update(c.change).eq('id', c.id);
    const after = await stored(c.table, c.id);
    const took = Object.entries(c.change).every(([key, value]) => {
      const got = typeof value === 'number' ? Number(after[key]) : after[key];
      return key.endsWith('_at') ? Date.parse(got) === Date.parse(value) : got === value;
    });
    assert.equal(took, c.took, `${c.who} changes ${JSON.stringify(c.change)} of ${c.table}`);
    if (!c.took) {
      assert.equal(after.name ?? null, before.name ?? null);
      assert.equal(after.venue_name ?? null, before.venue_name ?? null);
    }
  }
});

test('an item photo and receipt signatures open for colleagues, not strangers', options, async () => {
  const photo = `merch/${uid('photo')}.png`;
  const signature = `signatures/${uid('sig')}.png`;
  for (const path of [photo, signature]) {
    const upload = await t.seller.client.storage.from('uploads').upload(path, Buffer.from('png bytes'), { contentType: 'image/png' });
    assert.equal(upload.error, null, path);
  }
  assert.deepEqual(await readable(t.owner, photo), [false, false], 'before any row names it, the file is its uploader\'s');
  const item = { id: uid('item'), tour_id: t.tour.id, name: 'Poster', variants: [], image_url: objectAddress(photo) };
  await must(t.seller.client.from('merch_items').insert(item), 'item with photo');
  const receipt = { id: uid('receipt'), tour_date_id: t.date.id, receipt_type: 'seller_payment', amount: 40, currency: 'GBP',
    issuer_signature_url: objectAddress(signature), recipient_signature_url: null, issued_at: new Date().toISOString() };
  await must(t.seller.client.from('merch_cash_receipts').insert(receipt), 'receipt');
  for (const [who, path, expected] of [
    ['owner', photo, true], ['tourEditor', photo, true], ['viewer', photo, true], ['stranger', photo, false],
    ['owner', signature, true], ['stranger', signature, false],
  ]) {
    assert.deepEqual(await readable(t[who], path), [expected, expected], `${who} opens ${path}`);
  }
});

test('the push asks how far the caller reaches the tour: only who may write its cash tracker and budget writes there', options, async () => {
  // who, the level the dialog reads, whether cash-tracker and budget rows are written
  const cases = [
    ['owner', 4, true],
    ['seller', 1, false], // holds the merch module as a viewer: records sales, never money rows
    ['tourEditor', 3, false], // edits the tour without a money module: the first write is refused, nothing lands
    ['stranger', 0, false],
  ];
  for (const [who, level, writes] of cases) {
    const client = t[who].client;
    assert.equal(await must(client.rpc('my_tour_level', { p_tour_id: t.tour.id }), `${who} level`), level, `${who} level`);
    const cash = { id: uid('cash'), tour_id: t.tour.id, date: '2027-05-01', description: `Merch — Roundhouse [merch:${t.date.id}:GBP]`, amount: 30, currency: 'GBP', created_by: 'merch_push' };
    const income = { id: uid('income'), tour_id: t.tour.id, amount: 50, currency: 'GBP', notes: 'Merch · Card revenue (GBP) · Roundhouse' };
    const cashWrite = await client.from('cash_entries').insert(cash);
    const incomeWrite = await client.from('income').insert(income);
    assert.equal((await stored('cash_entries', cash.id)) !== null, writes, `${who} writes the cash tracker`);
    assert.equal((await stored('income', income.id)) !== null, writes, `${who} writes the budget`);
    if (!writes) assert.ok(cashWrite.error && incomeWrite.error, `${who} is told the write was refused`);
  }
});
