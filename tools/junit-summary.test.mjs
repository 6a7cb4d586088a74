import { test } from 'node:test';
import assert from 'node:assert/strict';
import { countCases } from './junit-summary.mjs';

test('counts passed, failed and skipped cases across the report shapes our runners write', () => {
  const cases = [
    ['<testsuite><testcase name="a"/><testcase name="b" time="1"/></testsuite>', { passed: 2, failed: 0, skipped: 0 }],
    ['<testcase name="a" status="run"><failure message="x"/></testcase><testcase name="b"></testcase>', { passed: 1, failed: 1, skipped: 0 }],
    ['<testcase name="a"><error/></testcase><testcase name="b"><skipped/></testcase>', { passed: 0, failed: 1, skipped: 1 }],
    ['<testcase name="a"><system-out>&lt;failure&gt;</system-out></testcase>', { passed: 1, failed: 0, skipped: 0 }],
    ['<testsuites></testsuites>', { passed: 0, failed: 0, skipped: 0 }],
  ];
  for (const [xml, expected] of cases) assert.deepEqual(countCases(xml), expected, xml);
});
