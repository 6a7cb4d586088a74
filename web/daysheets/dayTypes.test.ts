// @vitest-environment node
import { Guitar, Music, Plane } from 'lucide-react';
import { describe, expect, it } from 'vitest';
import { DAY_TYPES, dayTypeIcon, dayTypeKeyOf, getDayTypeConfig, getDayTypeLabel, getDayTypeOptions } from './dayTypes';

describe('day types', () => {
  it('lists the five types in picker order', () => {
    expect(getDayTypeOptions()).toEqual([
      { value: 'show_day', label: 'Show Day' },
      { value: 'travel_day', label: 'Travel Day' },
      { value: 'day_off', label: 'Day Off' },
      { value: 'rehearsal_day', label: 'Rehearsal Day' },
      { value: 'promo_day', label: 'Promo Day' },
    ]);
  });

  it.each([
    ['travel_day', 'Travel Day', 'linear-gradient(135deg, #1E40AF 0%, #3B82F6 100%)'],
    ['show_day', 'Show Day', 'linear-gradient(135deg, #9A3412 0%, #EA580C 100%)'],
    [undefined, 'Show Day', 'linear-gradient(135deg, #9A3412 0%, #EA580C 100%)'],
    ['festival_day', 'Show Day', 'linear-gradient(135deg, #9A3412 0%, #EA580C 100%)'],
  ])('%s reads as %s', (key, label, gradient) => {
    expect(getDayTypeLabel(key)).toBe(label);
    expect(getDayTypeConfig(key).gradient).toBe(gradient);
    expect(dayTypeKeyOf(key)).toBe(getDayTypeConfig(key).key);
  });

  it('builds the header gradient from its own stops', () => {
    expect(getDayTypeConfig('promo_day').gradientHero).toBe('linear-gradient(135deg, #FBCFE8 0%, #F472B6 100%)');
    expect(DAY_TYPES.map((entry) => entry.color)).toEqual(['orange', 'blue', 'green', 'purple', 'pink']);
  });

  it.each([
    ['Plane', Plane],
    ['Guitar', Guitar],
    ['Sparkles', Music],
    [null, Music],
  ])('icon name %s resolves', (name, icon) => {
    expect(dayTypeIcon(name)).toBe(icon);
  });
});
