import { renderHook, waitFor } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { useDayTimeZone } from './useDayTimeZone';
import { loadedWorldCities } from './worldCities';

describe('useDayTimeZone', () => {
  it('answers from the built-in tables at once and again when the world-cities data has arrived', async () => {
    expect(loadedWorldCities()).toBeNull();
    const { result, rerender } = renderHook((props: { city: string }) => useDayTimeZone({ venue: { city: props.city, country: 'USA', date: '2025-01-10' } }), {
      initialProps: { city: 'Springfield' },
    });
    expect(result.current).toEqual({ abbr: null, iana: null });
    await waitFor(() => expect(result.current).toEqual({ abbr: 'PST', iana: 'America/Los_Angeles' }));

    rerender({ city: 'Boston' });
    expect(result.current).toEqual({ abbr: 'EST', iana: 'America/New_York' });
  });
});
