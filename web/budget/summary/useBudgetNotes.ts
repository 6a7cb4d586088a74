import { useQueryClient } from '@tanstack/react-query';
import { useEffect, useRef, useState } from 'react';
import { appClient } from '../../app/wiring/appClient';
import type { TourRecord } from '../../store/entityMap';
import { budgetSettings } from '../model/profit';
import type { ScenarioRecord } from '../model/records';

/** The notes as stored now: the scenario's, else the tour's (never a page's cached copy). */
async function storedNotes(tour: TourRecord, scenario: ScenarioRecord | null): Promise<string> {
  const [freshTour, freshScenario] = await Promise.all([
    appClient.entities.Tour.get(tour.id).catch(() => null),
    scenario ? appClient.entities.BudgetScenario.get(scenario.id).catch(() => null) : Promise.resolve(null),
  ]);
  return String(budgetSettings((freshScenario as ScenarioRecord | null) ?? scenario, (freshTour as TourRecord | null) ?? tour).notes ?? '');
}

/**
 * The Budget Notes field of one scenario (or of the tour without scenario). It starts from the stored value,
 * read afresh whenever it opens, and a blur saves only what the user changed from the text they were shown,
 * so a stale copy can never be written over newer notes. `text` is null while the stored value is read.
 */
export function useBudgetNotes(tour: TourRecord, scenario: ScenarioRecord | null, canEdit: boolean) {
  const queryClient = useQueryClient();
  const [text, setText] = useState<string | null>(null);
  const shown = useRef('');
  const scenarioId = scenario?.id ?? null;

  useEffect(() => {
    let active = true;
    setText(null);
    void storedNotes(tour, scenario).then((value) => {
      if (!active) return;
      shown.current = value;
      setText(value);
    });
    return () => {
      active = false;
    };
    // Read again when another tour or scenario opens, not on every new copy of the same records.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [tour.id, scenarioId]);

  const save = async () => {
    if (!canEdit || text === null || text === shown.current) return;
    const value = text;
    if (scenario) {
      await appClient.entities.BudgetScenario.update(scenario.id, { notes: value });
      queryClient.setQueryData<ScenarioRecord[]>(['scenarios', tour.id], (list) => list?.map((s) => (s.id === scenario.id ? { ...s, notes: value } : s)));
    } else {
      await appClient.entities.Tour.update(tour.id, { budget_notes: value });
      queryClient.setQueryData<TourRecord>(['tour', tour.id], (stored) => (stored ? { ...stored, budget_notes: value } : stored));
    }
    shown.current = value;
  };

  return { text, setText, save };
}
