import { act, renderHook } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { useDayTimeZone } from './useDayTimeZone';
import { loadedWorldCities, loadWorldCities } from './worldCities';

describe('useDayTimeZone', () => {
  it('answers from the built-in tables at once and again when the world-cities data has arrived', async () => {
    expect(loadedWorldCities()).toBeNull();
    const { result, rerender } = renderHook((props: { city: string }) => useDayTimeZone({ venue: { city: props.city, country: 'USA', date: '2025-01-10' } }), {
      initialProps: { city: 'Springfield' },
    });
    expect(result.current).toEqual({ abbr: null, iana: null });
    // The hook started the load on mount; waiting for the same load lets its answer arrive.
    await act(() => loadWorldCities());
    expect(result.current).toEqual({ abbr: 'PST', iana: 'America/Los_Angeles' });

    rerender({ city: 'Boston' });
    expect(result.current).toEqual({ abbr: 'EST', iana: 'America/New_York' });
  });
});
