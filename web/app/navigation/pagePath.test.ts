// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { pagePath } from './pagePath';

describe('pagePath', () => {
  it.each([
    ['', '/'],
    ['Index', '/'],
    ['index', '/'],
    ['TourDashboard', '/tour-dashboard'],
    ['OnTheRoadDashboard', '/on-the-road-dashboard'],
    ['MyAccessRequests', '/my-access-requests'],
    ['Tour Bin', '/tour-bin'],
    ['Tour   Bin', '/tour-bin'],
    ['Landing', '/landing'],
    ['Tourvane', '/tourvane'],
    ['Step2Details', '/step2-details'],
  ])('%j → %s', (name, path) => {
    expect(pagePath(name)).toBe(path);
  });
});
