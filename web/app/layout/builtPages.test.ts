import type { RouteObject } from 'react-router';
import { describe, expect, it, vi } from 'vitest';
import { pagePath } from '../navigation/pagePath';
import { BUILT_PAGES } from './builtPages';

vi.mock('../wiring/auth', () => ({ auth: {} }));
const { appRoutes } = await import('../routes');

function paths(routes: RouteObject[], prefix = ''): string[] {
  return routes.flatMap((route) => {
    const own = route.index ? prefix || '/' : route.path ? (route.path.startsWith('/') ? route.path : `${prefix.replace(/\/$/, '')}/${route.path}`) : prefix;
    return [own, ...paths(route.children ?? [], own)];
  });
}

describe('built pages', () => {
  it('every page the frame links to has a route', () => {
    const known = new Set(paths(appRoutes()));
    for (const page of BUILT_PAGES) expect(known.has(pagePath(page)), page).toBe(true);
  });
});
