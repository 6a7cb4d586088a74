import { describe, expect, it } from 'vitest';
import { extractionOfAnswer, hasContent, hasFindings, pruneExtraction } from './extraction';
import { chooserTexts, fileTypeOf, importStoragePath, importSteps } from './fileChoice';
import { hotelStayRecord, noteRecord, parseCapacity, richTextOfPlainText, scheduleItemRecord, venueInfoChanges } from './importRecords';
import { groupCaption, groupTick, initialChoices, selectedFindings, toggleGroup, toggleItem } from './reviewState';

const day = { tourId: 't1', dayId: 'd1' };

describe('hasContent', () => {
  it.each<[unknown, boolean]>([
    ['  ', false],
    [' x ', true],
    [0, true],
    [Number.NaN, false],
    [Infinity, false],
    [[], false],
    [['', null], false],
    [[{ a: ' ' }, { b: 'y' }], true],
    [{ a: '', b: null }, false],
    [{ a: { b: 3 } }, true],
    [null, false],
    [undefined, false],
    [false, false],
    [true, true],
  ])('%j → %s', (value, expected) => expect(hasContent(value)).toBe(expected));
});

describe('pruneExtraction and the answer', () => {
  it('drops what identifies nothing', () => {
    const pruned = pruneExtraction({
      schedule_items: [{ title: '', start_time: ' ' }, { title: 'Doors' }, { start_time: '19:00' }],
      contacts: [{ role: 'Runner' }, { name: 'Sam' }, { email: 'a@b.test' }, { phone: '1' }],
      notes: [{ section: 'catering', content: ' ' }, 'Bring towels', { section: 'stage', content: 'Risers' }],
      venue_info: { address: '', capacity: null },
      hotel_info: { property_name: 'Grand' },
    });
    expect(pruned.schedule_items).toHaveLength(2);
    expect(pruned.contacts).toHaveLength(3);
    expect(pruned.notes).toEqual([{ section: 'general', content: 'Bring towels' }, { section: 'stage', content: 'Risers' }]);
    expect(pruned.venue_info).toBeNull();
    expect(pruned.hotel_info).toEqual({ property_name: 'Grand' });
  });

  it.each<[string, unknown, boolean, number]>([
    ['text in a json fence', { text: '```json\n{"schedule_items":[{"title":"Doors","start_time":"19:00"}]}\n```' }, true, 1],
    ['an object', { schedule_items: [{ title: 'Doors' }], contacts: [] }, true, 1],
    ['only empty lists', { text: '{"schedule_items":[],"contacts":[],"notes":[],"venue_info":{},"hotel_info":null}' }, false, 0],
    ['text that is not JSON', { text: 'Sorry, I cannot read this' }, false, 0],
    ['an error', { error: 'The model failed' }, false, 0],
  ])('%s', (_label, answer, found, items) => {
    const extraction = extractionOfAnswer(answer);
    expect(hasFindings(extraction)).toBe(found);
    expect(extraction.schedule_items).toHaveLength(items);
  });
});

describe('records written by an import', () => {
  it.each<[unknown, number | null]>([
    ['1,500 standing', 1500],
    ['2.000', 2000],
    ['12 500 seated', 12500],
    ['approx. 800-900', 800],
    ['1500', 1500],
    [1500.4, 1500],
    ['TBC', null],
    ['', null],
    [null, null],
  ])('capacity %j → %j', (value, expected) => expect(parseCapacity(value)).toBe(expected));

  it('escapes note text and keeps its line breaks', () => {
    expect(richTextOfPlainText('Rider <b>& "hot" tea</b>\nline 2')).toBe('<p>Rider &lt;b&gt;&amp; &quot;hot&quot; tea&lt;/b&gt;<br>line 2</p>');
  });

  it.each([
    ['backline', 'general'],
    ['catering', 'catering'],
    ['green_room', 'green_room'],
    [undefined, 'general'],
  ])('a note in %s is stored in %s, on the day, without a status', (section, stored) => {
    expect(noteRecord({ section, content: 'x' }, day)).toEqual({ tour_id: 't1', venue_id: 'd1', tour_date_id: 'd1', section: stored, content: '<p>x</p>' });
  });

  it('empties a description that repeats the title', () => {
    expect(scheduleItemRecord({ title: 'Doors', start_time: '19:00', description: ' doors ' }, day)).toMatchObject({ title: 'Doors', description: '', end_time: null });
    expect(scheduleItemRecord({ title: 'Lobby call', start_time: '09:00', end_time: '09:15', description: 'Hotel Grand' }, day)).toMatchObject({ description: 'Hotel Grand', end_time: '09:15' });
  });

  it('writes only the venue facts that have content, capacity as a number', () => {
    expect(venueInfoChanges({ phone: '123', capacity: '1,500 standing', website: ' ', address: null })).toEqual({ phone: '123', capacity: 1500 });
    expect(venueInfoChanges({ capacity: 'unknown' })).toEqual({});
  });

  it('makes a stay of the hotel only when a field is left', () => {
    expect(hotelStayRecord({ property_name: 'Grand', phone: '' }, day)).toEqual({ tour_id: 't1', venue_id: 'd1', property_name: 'Grand' });
    expect(hotelStayRecord({ property_name: ' ' }, day)).toBeNull();
  });
});

describe('choosing files', () => {
  it.each([
    ['save', ['save:1', 'save:2', 'save:3']],
    ['analyse', ['analyse:1']],
    ['analyse_and_save', ['save:2', 'save:3', 'both:1']],
  ] as const)('three files with %s', (choice, steps) => {
    expect(importSteps([1, 2, 3], choice).map((step) => step.action + ':' + step.file)).toEqual(steps);
  });

  it.each([
    [{ name: 'a.PDF', type: '' }, 'application/pdf'],
    [{ name: 'IMG_1.jpeg', type: '' }, 'image/jpeg'],
    [{ name: 'x.heic', type: '' }, 'image/heic'],
    [{ name: 'x.HEIF', type: '' }, 'image/heif'],
    [{ name: 'x.png', type: 'image/png' }, 'image/png'],
    [{ name: 'x.csv', type: '' }, 'text/csv'],
    [{ name: 'noext', type: '' }, ''],
  ])('%j has the type %s', (file, type) => expect(fileTypeOf(file)).toBe(type));

  it('stores under the import folder with the time and the cleaned name', () => {
    expect(importStoragePath('IMG_0001.jpg', 1700000000000, 'r4nd0m')).toBe('tourvane-docs/1700000000000-r4nd0m-IMG_0001.jpg');
  });

  it('words the chooser for one and for several files', () => {
    expect(chooserTexts(['a.pdf'])).toMatchObject({ question: 'What would you like to do?', save: 'Save to attachments only', hint: null });
    expect(chooserTexts(['a.pdf', 'b.png'])).toEqual({
      question: 'What would you like to do with these 2 files?',
      hint: 'Analysis only runs on the first file (a.pdf); the rest just save.',
      save: 'Save all 2 to attachments',
      analyse: 'Analyse for data only (first file)',
      both: 'Analyse and save (analyse first, save all)',
    });
  });
});

describe('the review', () => {
  const extraction = pruneExtraction({ schedule_items: [{ title: 'A' }, { title: 'B' }, { title: 'C' }], contacts: [{ name: 'Sam' }], notes: [], venue_info: { phone: '1' }, hotel_info: null });

  it('ticks, mixes and clears the group box', () => {
    let choices = initialChoices();
    expect([groupTick(choices.excluded.schedule_items, 3), groupCaption('schedule_items', choices.excluded.schedule_items, 3)]).toEqual([true, '3 schedule items']);
    choices = toggleItem(choices, 'schedule_items', 1);
    expect([groupTick(choices.excluded.schedule_items, 3), groupCaption('schedule_items', choices.excluded.schedule_items, 3)]).toEqual(['indeterminate', '2 of 3 schedule items']);
    choices = toggleGroup(choices, 'schedule_items', 3);
    expect(choices.excluded.schedule_items.size).toBe(0);
    choices = toggleGroup(choices, 'schedule_items', 3);
    expect(groupTick(choices.excluded.schedule_items, 3)).toBe(false);
    expect(selectedFindings(extraction, choices).schedule_items).toEqual([]);
    expect(groupCaption('contacts', new Set(), 1)).toBe('1 contact');
  });

  it('imports only what stays ticked', () => {
    const choices = { ...toggleItem(initialChoices(), 'schedule_items', 0), venue: false };
    const selected = selectedFindings(extraction, choices);
    expect(selected.schedule_items.map((item) => item.title)).toEqual(['B', 'C']);
    expect(selected.venue_info).toBeNull();
    expect(selected.contacts).toHaveLength(1);
  });
});
