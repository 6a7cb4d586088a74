import { test } from 'node:test';
import assert from 'node:assert/strict';
import { failureExcerpt } from './failure-excerpt.mjs';

test('picks the lines that say why a suite failed, and the last lines when none does', () => {
  const cases = [
    [
      'an unhandled rejection after every test passed',
      ' ✓ a.test.ts (3 tests)\n\u001b[31m⎯⎯ Unhandled Rejection ⎯⎯\u001b[39m\nTypeError: fetch failed\n ❯ backend/x.ts:3:1\n\n Tests  4052 passed (4052)\n Errors  1 error\n',
      ['⎯⎯ Unhandled Rejection ⎯⎯', 'TypeError: fetch failed', ' ❯ backend/x.ts:3:1', ' Errors  1 error'],
    ],
    ['a failed file', ' FAIL  road/list.test.ts > deletes\nAssertionError: expected 1 to be 2\n', [' FAIL  road/list.test.ts > deletes', 'AssertionError: expected 1 to be 2']],
    ['a failed node test', 'ok 1 - walks\nnot ok 2 - signs in\n', ['not ok 2 - signs in']],
    ['nothing recognisable', 'one\n\ntwo\nthree\nfour\nfive\nsix\n', ['two', 'three', 'four', 'five', 'six']],
  ];
  for (const [name, log, expected] of cases) assert.deepEqual(failureExcerpt(log), expected, name);
});

test('keeps the excerpt short', () => {
  const log = Array.from({ length: 40 }, (_, index) => `not ok ${index} - ${'x'.repeat(400)}`).join('\n');
  const excerpt = failureExcerpt(log);
  assert.equal(excerpt.length, 12);
  assert.ok(excerpt.every((line) => line.length <= 220));
});
