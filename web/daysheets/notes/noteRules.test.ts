// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { moveSection, moveToSection, notesBySection, orderedSections, pendingCount, pendingTooltip, reorderWithinSection, visibleNotes, type NoteLike } from './noteRules';

const DEFAULT = ['stage', 'production', 'catering', 'green_room', 'guest_tickets', 'general'];

describe('orderedSections', () => {
  it.each([
    ['nothing stored', null, DEFAULT],
    ['not a list', { stage: 1 }, DEFAULT],
    ['an older order without later sections', ['general', 'stage'], ['general', 'stage', 'production', 'catering', 'green_room', 'guest_tickets']],
    ['unknown and repeated values', ['catering', 'bogus', 'catering', 7], ['catering', 'stage', 'production', 'green_room', 'guest_tickets', 'general']],
  ])('%s', (_what, stored, expected) => {
    expect(orderedSections(stored)).toEqual(expected);
  });
});

describe('visibleNotes', () => {
  const viewer = { id: 'u-v', email: 'V@Example.test' };
  const notes: NoteLike[] = [
    { id: 'legacy' },
    { id: 'approved', status: 'approved', visibility_mode: 'everyone' },
    { id: 'mine', status: 'pending', submitted_by: 'v@example.test' },
    { id: 'theirs', status: 'pending', submitted_by: 'o@example.test' },
    { id: 'listed', status: 'approved', visibility_mode: 'selected_users', visible_user_ids: ['u-v'] },
    { id: 'private', status: 'approved', visibility_mode: 'selected_users', visible_user_ids: ['u-o'] },
    { id: 'odd', status: 'rejected' },
  ];
  it.each([
    ['viewer', viewer, 'viewer', ['legacy', 'approved', 'mine', 'listed']],
    ['commenter', viewer, 'commenter', ['legacy', 'approved', 'mine', 'listed']],
    ['editor', { id: 'u-e', email: 'e@example.test' }, 'editor', notes.map((n) => n.id)],
    ['admin', { id: 'u-a', email: 'a@example.test' }, 'admin', notes.map((n) => n.id)],
  ])('a %s', (_who, user, permission, expected) => {
    expect(visibleNotes(notes, user, permission).map((note) => note.id)).toEqual(expected);
  });

  it('counts pending notes for the badge', () => {
    expect(pendingCount(notes)).toBe(2);
    expect([pendingTooltip(1), pendingTooltip(2)]).toEqual(['1 note awaiting approval', '2 notes awaiting approval']);
  });
});

describe('layout and drag and drop', () => {
  const notes: NoteLike[] = [
    { id: 'a', section: 'stage', sort_order: 2 },
    { id: 'b', section: 'stage' },
    { id: 'c', section: 'stage', sort_order: 1 },
    { id: 'd', section: 'general', sort_order: 0 },
    { id: 'e', section: 'general', sort_order: 1 },
  ];

  it('lists only sections with notes, in the user order, notes by position (missing = 0)', () => {
    const groups = notesBySection(notes, orderedSections(['general']));
    expect(groups.map((group) => [group.section, group.notes.map((note) => note.id)])).toEqual([
      ['general', ['d', 'e']],
      ['stage', ['b', 'c', 'a']],
    ]);
  });

  it.each([
    ['down onto the last', 'b', 'a', [['c', 0], ['a', 1], ['b', 2]]],
    ['up onto the first', 'a', 'b', [['a', 0], ['b', 1], ['c', 2]]],
    ['onto itself', 'b', 'b', []],
  ])('within a section: %s', (_what, moved, target, expected) => {
    const writes = reorderWithinSection(notes.filter((n) => n.section === 'stage'), moved, target);
    expect(writes.map((w) => [w.id, w.changes.sort_order])).toEqual(expected);
  });

  it('into another section before a note', () => {
    const writes = moveToSection(notes[3], notes.filter((n) => n.section === 'stage'), 'stage', 'c');
    expect(writes).toEqual([
      { id: 'b', changes: { sort_order: 0 } },
      { id: 'd', changes: { section: 'stage', sort_order: 1 } },
      { id: 'c', changes: { sort_order: 2 } },
      { id: 'a', changes: { sort_order: 3 } },
    ]);
  });

  it('into another section without a target note: at the end', () => {
    const writes = moveToSection(notes[0], notes.filter((n) => n.section === 'general'), 'general', null);
    expect(writes.at(-1)).toEqual({ id: 'a', changes: { section: 'general', sort_order: 2 } });
  });

  it('moves a section to another section place', () => {
    expect(moveSection(orderedSections(null), 'general', 'production')).toEqual(['stage', 'general', 'production', 'catering', 'green_room', 'guest_tickets']);
    expect(moveSection(orderedSections(null), 'stage', 'catering')).toEqual(['production', 'catering', 'stage', 'green_room', 'guest_tickets', 'general']);
  });
});
