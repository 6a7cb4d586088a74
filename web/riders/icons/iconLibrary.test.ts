// @vitest-environment node
import fs from 'node:fs';
import path from 'node:path';
import { expect, it } from 'vitest';
import { defaultChannelNamesByIcon } from '../channelSuggestions';

const root = path.resolve(__dirname, '../../public/stageplot-icons');
const manifest = JSON.parse(fs.readFileSync(path.join(root, 'v2/manifest.json'), 'utf8')) as {
  version: string;
  categories: Array<{ id: string; label: string; items: Array<{ id: string; label: string; file: string; width: number; height: number }> }>;
};
const items = manifest.categories.flatMap((c) => c.items);

it('holds the library\'s categories in order with their 60 icons', () => {
  expect(manifest.version).toBe('2.2');
  expect(manifest.categories.map((c) => c.id)).toEqual([
    'amps', 'drums', 'electronics', 'guitar-bass', 'horns', 'keys', 'mics-di', 'misc', 'monitoring', 'patch-power', 'percussion', 'staging', 'strings',
  ]);
  expect(items).toHaveLength(60);
  expect(Object.fromEntries(items.map((i) => [i.id, i.label]))).toMatchObject({
    'aguilar-4x10': 'Aguilar 4x10', 'mic-on-boom-stand': 'Mic on Boom Stand', 'wireless-vocal': 'Wireless vocal', '2-way-110v': '2 way 110V',
  });
});

it('every icon is a PNG 256 pixels on its longer side, as the manifest says', () => {
  for (const item of items) {
    expect(item.file).toBe('v2/' + item.id + '.png');
    const bytes = fs.readFileSync(path.join(root, item.file));
    expect(bytes.subarray(1, 4).toString('ascii')).toBe('PNG');
    const [width, height] = [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];
    expect([width, height]).toEqual([item.width, item.height]);
    expect(Math.max(width, height)).toBe(256);
  }
});

it('every icon the channel suggestions name is in the library', () => {
  const ids = new Set(items.map((i) => i.id));
  expect(Object.keys(defaultChannelNamesByIcon).filter((id) => !ids.has(id))).toEqual([]);
});

it('serves the earlier library\'s manifest without icons', () => {
  const earlier = JSON.parse(fs.readFileSync(path.join(root, 'manifest.json'), 'utf8'));
  expect(earlier).toEqual({ version: '1.0', categories: [{ id: 'all', label: 'All Icons', items: [] }] });
});
