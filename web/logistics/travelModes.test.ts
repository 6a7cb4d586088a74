// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { TRAVEL_MODE_LEGEND, flightArcPoints, strongestTravelMode, travelModeLabel, travelModeStyle } from './travelModes';

describe('travel modes', () => {
  it.each([
    ['flight', 'Flight', '#7C3AED', true, true, 'flight'],
    ['train', 'Train', '#059669', false, false, 'train'],
    ['ferry', 'Ferry', '#F59E0B', false, false, 'ferry'],
    ['splitter_van', 'Splitter Van', '#2563EB', false, false, 'road'],
    ['car', 'Drive', '#2563EB', false, false, 'road'],
    ['other', 'Travel', '#64748B', true, false, 'other'],
    ['car_hire', 'Travel', '#94A3B8', true, false, 'other'],
    ['constructor', 'Travel', '#94A3B8', true, false, 'other'],
  ])('%s: label %s, colour %s, dashed %s, curved %s, group %s', (type, label, colour, dashed, curved, group) => {
    expect(travelModeLabel(type)).toBe(label);
    expect(travelModeStyle(type)).toEqual({ colour, dashed, curved, group });
  });

  it.each([
    [['car', 'flight'], 'flight'],
    [['bus', 'car'], 'bus'],
    [['transfer', 'other'], 'other'],
    [['transfer', 'car_hire'], 'transfer'],
    [[], null],
  ])('the strongest of %j is %s', (types, expected) => {
    expect(strongestTravelMode(types)).toBe(expected);
  });

  it('lists the legend in its order', () => {
    expect(TRAVEL_MODE_LEGEND.map((entry) => entry.label)).toEqual(['Road', 'Train', 'Flight', 'Ferry', 'Unknown']);
  });

  it('draws a flight arc of 41 points bending sideways, and a point for two equal ends', () => {
    const arc = flightArcPoints({ lat: 0, lng: 0 }, { lat: 0, lng: 10 });
    expect(arc).toHaveLength(41);
    expect(arc[0]).toEqual({ lat: 0, lng: 0 });
    expect(arc[40]).toEqual({ lat: 0, lng: 10 });
    expect(arc[20].lat).toBeCloseTo(-0.75);
    const still = flightArcPoints({ lat: 5, lng: 5 }, { lat: 5, lng: 5 });
    expect(still).toHaveLength(41);
    for (const point of still) {
      expect(point.lat).toBeCloseTo(5, 12);
      expect(point.lng).toBeCloseTo(5, 12);
    }
  });
});
