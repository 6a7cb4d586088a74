import { beforeEach, describe, expect, it } from 'vitest';
import { contextFromQuery, diagnosticsReport, recordNavigation } from './diagnosticsLog';
import { LAST_MESSAGE_CHECK_KEY, USER_CACHE_KEY, messageCheckDue, readUserCache, writeUserCache } from './frameSession';

beforeEach(() => sessionStorage.clear());

describe('user cache', () => {
  const identity = { user: { id: 'u1', email: 'a@b.c' }, isAdmin: true, isTeamOwner: false };
  it.each([
    [0, true],
    [299_999, true],
    [300_000, false],
  ])('an entry %i ms old is used: %s', (age, used) => {
    writeUserCache(identity, 1_000_000);
    expect(readUserCache(1_000_000 + age)).toEqual(used ? identity : null);
  });

  it.each(['not json', JSON.stringify({ data: { user: {} }, timestamp: 1 }), JSON.stringify({ data: identity })])('ignores a damaged entry %s', (text) => {
    sessionStorage.setItem(USER_CACHE_KEY, text);
    expect(readUserCache(2)).toBeNull();
  });

  it.each([
    [null, true],
    ['1000', false],
    ['-30000', true],
    ['garbage', true],
  ])('with last check %s the count is read afresh: %s', (last, due) => {
    if (last !== null) sessionStorage.setItem(LAST_MESSAGE_CHECK_KEY, last);
    expect(messageCheckDue(30_000)).toBe(due);
  });
});

describe('diagnostics', () => {
  it('takes the first of tourId, id, tour_id and reports "null" fields as null', () => {
    expect(contextFromQuery('?id=t2&tour_id=t3&artist_id=a1', { id: 'u1', email: 'e', role: 'admin' })).toEqual({
      userId: 'u1',
      email: 'e',
      role: 'admin',
      tourId: 't2',
      artistId: 'a1',
      artistName: null,
    });
  });

  it('keeps the last ten routes, newest first, each with where it came from', () => {
    let log = recordNavigation([], '/', 't0');
    for (let index = 1; index <= 11; index++) log = recordNavigation(log, `/p${index}`, `t${index}`);
    expect(log).toHaveLength(10);
    expect(log[0]).toEqual({ time: 't11', to: '/p11', from: '/p10' });
    expect(recordNavigation([], '/', 't')[0].from).toBe('initial');
    expect(JSON.parse(diagnosticsReport('/x', contextFromQuery('', null), log.slice(0, 1), null))).toEqual({
      route: '/x',
      context: { userId: null, tourId: null, artistId: null, artistName: null },
      navigation: [log[0]],
      lastError: null,
    });
  });
});
