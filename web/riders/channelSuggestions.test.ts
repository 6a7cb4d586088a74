// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { bulkChannelNumbers, channelCandidates, channelsFromCandidates, defaultChannelNamesByIcon, renumberAfterDrop } from './channelSuggestions';
import type { PlotObject } from './plot/plotTypes';

const icon = (id: string, iconId: string, extra: Partial<PlotObject> = {}): PlotObject => ({ id, type: 'svg_icon', iconId, x: 0, y: 0, width: 80, height: 80, ...extra });
const tenChannels = Array.from({ length: 10 }, (_, i) => ({ id: 'c' + i, channel_number: i + 1 }));

describe('channels from the plot', () => {
  it('a drum kit and a stereo DI add channels 11 to 22, each linked to its icon', () => {
    const candidates = channelCandidates([icon('kit', 'drumkit-1'), icon('di', 'stereo-di-box')], tenChannels, {});
    const added = channelsFromCandidates(candidates, tenChannels);
    expect(added.map((c) => c.channel_number)).toEqual([11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22]);
    expect(added.map((c) => c.source_name)).toEqual([...defaultChannelNamesByIcon['drumkit-1'], 'DI L', 'DI R']);
    expect(added.map((c) => c.linked_plot_object_id)).toEqual([...Array(10).fill('kit'), 'di', 'di']);
    // Afterwards every icon is linked: nothing is offered again.
    expect(channelCandidates([icon('kit', 'drumkit-1'), icon('di', 'stereo-di-box')], added, {})).toEqual([]);
  });

  it.each([
    ['keyboard-1', ['Keys L', 'Keys R']],
    ['single-monitor', null],
    ['8-way-240v', null],
    ['banjo', ['Banjo']],
  ])('%s suggests %j', (iconId, names) => {
    const [candidate] = channelCandidates([icon('o', iconId)], [], { banjo: 'Banjo' });
    expect(candidate?.names ?? null).toEqual(names);
  });

  it('prefers the object label, then the library label, then "Channel", and skips text and shapes', () => {
    const objects = [icon('a', 'laptop', { label: 'Playback' }), icon('b', 'unknown-x'), { ...icon('t', ''), type: 'text' as const }];
    const candidates = channelCandidates(objects, [], {});
    expect(candidates.map((c) => [c.label, c.names])).toEqual([['Playback', ['Playback']], ['Icon', ['Channel']]]);
  });

  it('gives each candidate a fresh copy of the names', () => {
    const [candidate] = channelCandidates([icon('k', 'keyboard-1')], [], {});
    candidate.names.push('Extra');
    expect(defaultChannelNamesByIcon['keyboard-1']).toEqual(['Keys L', 'Keys R']);
  });

  it('skips blank names and trims the others', () => {
    expect(channelsFromCandidates([{ objectId: 'x', label: 'x', names: [' Vox ', '  '] }], []).map((c) => [c.channel_number, c.source_name])).toEqual([[1, 'Vox']]);
  });
});

describe('numbering', () => {
  it('dragging channel 5 to the top numbers it 1 and shifts 1 to 4 down', () => {
    const changes = renumberAfterDrop(tenChannels, 4, 0);
    expect(changes).toEqual([
      { id: 'c4', channel_number: 1 },
      { id: 'c0', channel_number: 2 },
      { id: 'c1', channel_number: 3 },
      { id: 'c2', channel_number: 4 },
      { id: 'c3', channel_number: 5 },
    ]);
  });

  it.each([
    [5, [11, 12, 13, 14, 15]],
    [0, [11]],
    [80, Array.from({ length: 50 }, (_, i) => 11 + i)],
  ])('adding %i gives %j', (count, numbers) => {
    expect(bulkChannelNumbers(tenChannels, count)).toEqual(numbers);
  });
});
