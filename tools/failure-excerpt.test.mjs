import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { failureExcerpt } from './failure-excerpt.mjs';

test('picks the lines that say why a suite failed, most telling first, and the last lines when none does', () => {
  const cases = [
    ['a vitest run with an unhandled rejection after every test passed', readFileSync(new URL('./fixtures/unhandled-rejection.txt', import.meta.url), 'utf8'), [
      '⎯⎯⎯⎯ Unhandled Rejection ⎯⎯⎯⎯⎯',
      "EnvironmentTeardownError: Cannot load '/backend/permissions/memo.ts' imported from /web/backend/permissions/caches.ts after the environment was torn down.",
      'This error originated in "app/home/Index.test.tsx" test file.',
    ]],
    ['a failed vitest file', ' FAIL  road/list.test.ts > deletes\nAssertionError: expected 1 to be 2\n', ['FAIL  road/list.test.ts > deletes', 'AssertionError: expected 1 to be 2']],
    ['a failed node test', '✔ walks (3.1ms)\n✖ signs in (30012ms)\n  TimeoutError: locator.click: Timeout 30000ms exceeded.\nnot ok 2 - signs in\n', ['✖ signs in (30012ms)', 'not ok 2 - signs in', 'TimeoutError: locator.click: Timeout 30000ms exceeded.']],
    ['a failed node test as its reporter prints it, failures repeated at the end',
      "✖ a rider (195443ms)\n  Error [TimeoutError]: locator.waitFor: Timeout 30000ms exceeded.\n  Call log:\n    - waiting for getByText('DI R')\n      at TestContext.<anonymous> (file:///web/e2e/riders.test.mjs:142:3)\n\n✖ failing tests:\n\n✖ a rider (195443ms)\n  Error [TimeoutError]: locator.waitFor: Timeout 30000ms exceeded.\n  Call log:\n    - waiting for getByText('DI R')\n",
      ['✖ a rider (195443ms)', '✖ failing tests:', 'Error [TimeoutError]: locator.waitFor: Timeout 30000ms exceeded.', "- waiting for getByText('DI R')"]],
    ['a browser wait that timed out, as the reporter prints it without an error kind',
      "✖ signed out (45178ms)\n  locator.waitFor: Timeout 30000ms exceeded.\n  Call log:\n    - waiting for getByTestId('venue-no-facts')\n",
      ['✖ signed out (45178ms)', 'locator.waitFor: Timeout 30000ms exceeded.', "- waiting for getByTestId('venue-no-facts')"]],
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
