// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { isDayRecordVisible, visibleVenueDetails } from './dayRecordVisibility';

describe('who sees a day-sheet record', () => {
  it.each([
    [{ visibility_mode: 'everyone' }, 'v', 'viewer', true],
    [{ visibility_mode: null }, 'v', 'viewer', true],
    [{}, 'v', null, true],
    [{ visibility_mode: 'selected_users', visible_user_ids: ['v'] }, 'v', 'viewer', true],
    [{ visibility_mode: 'selected_users', visible_user_ids: ['w'] }, 'v', 'viewer', false],
    [{ visibility_mode: 'selected_users', visible_user_ids: ['w'] }, 'v', 'commenter', false],
    [{ visibility_mode: 'selected_users', visible_user_ids: ['w'] }, 'v', 'editor', true],
    [{ visibility_mode: 'selected_users', visible_user_ids: null }, 'v', 'admin', true],
    [{ visibility_mode: 'crew_only' }, 'v', 'viewer', false],
  ])('%j for user %s with permission %s: %s', (record, user, permission, seen) => {
    expect(isDayRecordVisible(record, user, permission)).toBe(seen);
  });

  it('never lists hiding records of the venue details, not even to editors', () => {
    const details = [
      { id: 'hide', visibility_mode: 'canonical_hidden' },
      { id: 'private', visibility_mode: 'selected_users', visible_user_ids: ['w'] },
      { id: 'open', visibility_mode: 'everyone' },
    ];
    expect(visibleVenueDetails(details, 'v', 'viewer').map((d) => d.id)).toEqual(['open']);
    expect(visibleVenueDetails(details, 'v', 'editor').map((d) => d.id)).toEqual(['private', 'open']);
  });
});
