// @vitest-environment node
import { expect, it } from 'vitest';
import { channelsLinkedTo, linkedChannelQuestion, removedObjectIds } from './linkedChannels';
import type { PlotObject } from './plot/plotTypes';

const icon = (id: string, iconId: string): PlotObject => ({ id, type: 'svg_icon', iconId, x: 0, y: 0, width: 80, height: 80 });

it('finds removed drawing objects by their own ids, also when another object shows the same icon', () => {
  const removed = removedObjectIds([icon('vox1', 'mic-on-boom-stand'), icon('vox2', 'mic-on-boom-stand')], [icon('vox2', 'mic-on-boom-stand')]);
  expect([...removed]).toEqual(['vox1']);
  const channels = [
    { id: 'c', source_name: 'C', channel_number: 3, linked_plot_object_id: 'vox1' },
    { id: 'a', source_name: 'A', channel_number: 1, linked_plot_object_id: 'vox1' },
    { id: 'b', source_name: 'B', channel_number: 2, linked_plot_object_id: 'vox1' },
    { id: 'd', source_name: 'D', linked_plot_object_id: 'vox2' },
  ];
  const linked = channelsLinkedTo(channels, removed);
  expect(linked.map((c) => c.id)).toEqual(['a', 'b', 'c']);
  expect(linkedChannelQuestion(1, linked)).toBe('You removed 1 icon that has 3 linked channels (A, B, C). Also remove the linked channels?');
});

it.each([
  [2, [{ id: '1', source_name: '', channel_number: 4 }], 'You removed 2 icons that have 1 linked channel (Ch 4). Also remove the linked channel?'],
  [1, ['a', 'b', 'c', 'd'].map((n) => ({ id: n, source_name: n })), 'You removed 1 icon that has 4 linked channels (a, b, c…). Also remove the linked channels?'],
])('%i icons', (icons, channels, text) => {
  expect(linkedChannelQuestion(icons, channels)).toBe(text);
});
