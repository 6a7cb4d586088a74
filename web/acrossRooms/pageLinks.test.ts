// Every page is built, so the frame and the pages link to pages by name without a list of the ones that
// exist: this keeps each named page and each module tile's page reachable through the route table.
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import type { RouteObject } from 'react-router';
import { describe, expect, it, vi } from 'vitest';
import { MODULE_TILES } from '../tours/dashboard/dashboardTiles';
import { pagePath } from '../app/navigation/pagePath';

vi.mock('../app/wiring/auth', () => ({ auth: {} }));
const { appRoutes } = await import('../app/routes');

function paths(routes: RouteObject[], prefix = ''): string[] {
  return routes.flatMap((route) => {
    const own = route.index ? prefix || '/' : route.path ? (route.path.startsWith('/') ? route.path : `${prefix.replace(/\/$/, '')}/${route.path}`) : prefix;
    return [own, ...paths(route.children ?? [], own)];
  });
}

function sources(folder: string): string[] {
  return readdirSync(folder).flatMap((name) => {
    const path = join(folder, name);
    if (statSync(path).isDirectory()) return name === 'node_modules' || name === 'dist' || name === 'e2e' ? [] : sources(path);
    return /\.tsx?$/.test(name) && !/\.test\.tsx?$/.test(name) ? [path] : [];
  });
}

describe('links to pages by name', () => {
  it('every page named in a page link or a module tile has a route', () => {
    const known = new Set(paths(appRoutes()));
    const named = new Set(MODULE_TILES.map((tile) => tile.page));
    for (const file of sources(join(import.meta.dirname, '..'))) {
      for (const match of readFileSync(file, 'utf8').matchAll(/(?:<PageLink page="|pagePath\(')([A-Za-z]+)/g)) named.add(match[1]);
    }
    expect(named.size).toBeGreaterThan(10);
    for (const page of named) expect(known.has(pagePath(page)), page).toBe(true);
  });
});
