// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { DIRECTORY_FIELDS, EDITOR_GROUPS, FORM_FIELD_KEYS, formValuesOf, proposedDataOf, submissionChanges } from './directoryFields';
import { canonicalVenueFields } from './testing';

describe('the directory field list', () => {
  it('covers every editable record field once, in the editor groups', () => {
    const editorKeys = EDITOR_GROUPS.flatMap((group) => group.keys);
    expect(new Set(editorKeys).size).toBe(editorKeys.length);
    expect([...editorKeys].sort()).toEqual(DIRECTORY_FIELDS.map((f) => f.key).sort());
    for (const key of editorKeys) expect(canonicalVenueFields).toContain(key);
    for (const key of FORM_FIELD_KEYS) expect(editorKeys).toContain(key);
  });

  it('sends only the non-empty trimmed fields of a new venue', () => {
    expect(proposedDataOf({ name: ' Test Hall ', city: 'Leeds', region: '  ', __submitter_email: 'a@b.co' })).toEqual({ name: 'Test Hall', city: 'Leeds' });
  });

  it('pre-fills an edit from every non-null form field, as text', () => {
    expect(formValuesOf({ name: 'Roundhouse', capacity: 1700, region: null, google_place_id: 'pid' })).toEqual({ name: 'Roundhouse', capacity: '1700' });
  });

  it.each([
    ['a repeated edit shows nothing', 'edit_proposal', { name: 'Roundhouse', capacity: '1700' }, []],
    ['an edit shows the changed fields with the current value', 'edit_proposal', { name: 'Roundhouse', phone: '020 1' },
      [{ key: 'phone', label: 'Main phone', proposed: '020 1', current: null }]],
    ['a new venue shows every proposed field in the form\'s order', 'new_venue', { city: 'Leeds', name: 'Test Hall', region: '' },
      [{ key: 'name', label: 'Venue name', proposed: 'Test Hall', current: null }, { key: 'city', label: 'City', proposed: 'Leeds', current: null }]],
  ])('%s', (_, kind, proposed, expected) => {
    expect(submissionChanges(kind, proposed, { name: 'Roundhouse ', capacity: 1700, phone: null })).toEqual(expected);
  });
});
