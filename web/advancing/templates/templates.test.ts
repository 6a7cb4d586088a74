import { describe, expect, it } from 'vitest';
import type { AdvanceFormTemplate } from '../advanceRecords';
import { riderPdfName } from './riderPdfForEmail';
import { packsForSending } from './riderForSending';
import type { RiderPackRecord } from '../../store/entityMap';
import { draftOf, moved, templateValues } from './templateSave';

const stored: AdvanceFormTemplate = { id: 't1', tour_id: 'tour', name: 'general', title: 'General Advance', version: 2, questions_json: '[{"id":"q1","label":"Name","type":"text"}]' };

describe('templateValues', () => {
  it.each([
    ['a new template starts at version 1 with the default title', undefined, { title: '' }, { version: 1, title: 'Production Advance' }],
    ['an existing one goes up by one', stored, {}, { version: 3, title: 'General Advance' }],
    ['an empty sign-off is stored as empty text', stored, { email_signoff: '<p><br></p>' }, { email_signoff: '' }],
    ['no rider without the tick', stored, { attach_rider: false, rider_id: 'r1' }, { attach_rider: false, rider_id: null }],
    ['the rider with the tick', stored, { attach_rider: true, rider_id: 'r1' }, { attach_rider: true, rider_id: 'r1' }],
  ])('%s', (_, existing, change, expected) => {
    const draft = { ...draftOf(existing), ...change };
    expect(templateValues('tour', existing ? 'general' : 'production', draft, existing)).toMatchObject({ ...expected, is_active: true });
  });

  it.each([
    ['unreadable lists load empty', { ...stored, questions_json: '{oops', template_attachments: 'nope' }, 0],
    ['stored questions load', stored, 1],
  ])('%s', (_, template, count) => {
    const draft = draftOf(template);
    expect(draft.questions).toHaveLength(count);
    expect(draft.files).toEqual([]);
  });
});

describe('moved', () => {
  it.each([
    [0, 2, ['b', 'c', 'a']],
    [2, 0, ['c', 'a', 'b']],
  ])('%i → %i', (from, to, list) => {
    expect(moved(['a', 'b', 'c'], from, to)).toEqual(list);
  });
});

describe('riderPdfName', () => {
  it.each([
    [{ name: 'Night Owls!' }, null, {}, 'Night_Owls__Rider_7.pdf'],
    [null, 'Band & Co', {}, 'Band___Co_Rider_7.pdf'],
    [null, null, { artist_name: 'Pack Band' }, 'Pack_Band_Rider_7.pdf'],
    [null, null, {}, 'Rider_Rider_7.pdf'],
  ])('%j %s %j', (artist, name, pack, file) => {
    expect(riderPdfName(artist, name, pack, 7)).toBe(file);
  });
});

describe('packsForSending', () => {
  const pack = (id: string, values: Record<string, unknown>) => ({ id, ...values }) as unknown as RiderPackRecord;
  it('takes the tour\'s packs first, then the artist\'s defaults, and nothing else', () => {
    const packs = [pack('default', { tour_id: null, is_artist_default: true }), pack('other-tour', { tour_id: 'x' }), pack('plain', { tour_id: null }), pack('own', { tour_id: 'tour' })];
    expect(packsForSending(packs, 'tour').map((p) => p.id)).toEqual(['own', 'default']);
  });
});
