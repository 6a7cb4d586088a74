// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { deleteTourCascade, TOUR_CASCADE_STEPS, TourCascadeError } from './deleteTourCascade';

type Row = Record<string, unknown>;

/** An in-memory entity interface recording every call in order. */
function fakeEntities(failOn?: { entity: string; call: 'filter' | 'delete' }) {
  const calls: string[] = [];
  const port = (entity: string) => ({
    async filter(where: Row) {
      calls.push(`${entity}.filter(${String(where.tour_id)})`);
      if (failOn?.entity === entity && failOn.call === 'filter') throw new Error('offline read failed');
      return [{ id: `${entity}-1` }, { id: `${entity}-2` }];
    },
    async update() {
      return undefined;
    },
    async delete(id: string) {
      calls.push(`${entity}.delete(${id})`);
      if (failOn?.entity === entity && failOn.call === 'delete') throw new Error('refused');
    },
  });
  const entities = Object.fromEntries([...TOUR_CASCADE_STEPS, 'Tour'].map((name) => [name, port(name)])) as never;
  return { entities, calls };
}

describe('deleteTourCascade', () => {
  it('removes each kind of record in order, one at a time, then the tour', async () => {
    const { entities, calls } = fakeEntities();
    await deleteTourCascade(entities, { id: 'tour-1' });
    const expected = TOUR_CASCADE_STEPS.flatMap((step) => [`${step}.filter(tour-1)`, `${step}.delete(${step}-1)`, `${step}.delete(${step}-2)`]);
    expect(calls).toEqual([...expected, 'Tour.delete(tour-1)']);
    expect(TOUR_CASCADE_STEPS).toHaveLength(17);
    expect(TOUR_CASCADE_STEPS[0]).toBe('TourModuleLink');
    expect(TOUR_CASCADE_STEPS[16]).toBe('TourvaneVenueDetail');
  });

  it.each([
    ['a failed read', { entity: 'Income', call: 'filter' as const }, 'Income.filter(tour-1)'],
    ['a failed delete', { entity: 'BudgetScenario', call: 'delete' as const }, 'BudgetScenario.delete(BudgetScenario-1)'],
    ['the tour itself', { entity: 'Tour', call: 'delete' as const }, 'Tour.delete(tour-1)'],
  ])('stops at %s and keeps what was deleted before', async (_name, failOn, lastCall) => {
    const { entities, calls } = fakeEntities(failOn);
    const failure = await deleteTourCascade(entities, { id: 'tour-1' }).catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(TourCascadeError);
    expect((failure as TourCascadeError).step).toBe(failOn.entity);
    expect(calls.at(-1)).toBe(lastCall);
    if (failOn.entity !== 'Tour') expect(calls).not.toContain('Tour.delete(tour-1)');
  });
});
