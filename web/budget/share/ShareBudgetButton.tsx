// "Share live link" in the budget's Summary: opens the share dialog on the tour's scenarios (editors only).
import { useQuery } from '@tanstack/react-query';
import { Link2 } from 'lucide-react';
import { useState } from 'react';
import { Button } from '../../foundation/ui/button';
import { scenariosQuery } from '../page/defaultScenario';
import { ShareBudgetDialog } from './ShareBudgetDialog';

export function ShareBudgetButton({ tourId, currentScenarioId }: { tourId: string; currentScenarioId: string | null }) {
  const [open, setOpen] = useState(false);
  const scenarios = useQuery({ ...scenariosQuery(tourId), staleTime: 60_000 });
  return (
    <>
      <Button type="button" size="sm" variant="outline" title="For agents, promoters, management — updates as the budget changes" onClick={() => setOpen(true)}>
        <Link2 className="h-4 w-4" /> Share live link
      </Button>
      <ShareBudgetDialog open={open} onOpenChange={setOpen} tourId={tourId} scenarios={scenarios.data ?? []} currentScenarioId={currentScenarioId} />
    </>
  );
}
