import { act, render } from '@testing-library/react';
import { RouterProvider, createMemoryRouter } from 'react-router';
import { describe, expect, it } from 'vitest';
import { useUrlContext, type UrlContext } from './useUrlContext';

describe('useUrlContext', () => {
  it('reads the ids by their accepted spellings and again after every move', async () => {
    let seen: UrlContext = {};
    function Probe() {
      seen = useUrlContext();
      return null;
    }
    const router = createMemoryRouter([{ path: '*', element: <Probe /> }], {
      initialEntries: ['/tour-budget?tour_id=7&artistid=a1&venue=d9'],
    });
    render(<RouterProvider router={router} />);
    expect(seen).toEqual({ tourId: '7', artistId: 'a1', tourDateId: 'd9' });
    await act(() => router.navigate('/tour-dashboard?id=8&tourDateId=d1&venueId=d2'));
    expect(seen).toEqual({ tourId: '8', artistId: undefined, tourDateId: 'd1' });
  });
});
