// The budget page's "Funding" button and its dialog "Funding sources".
import { Landmark } from 'lucide-react';
import { useState } from 'react';
import { Button } from '../foundation/ui/button';
import { Dialog, DialogContent, DialogHeader, DialogTitle } from '../foundation/ui/dialog';
import { FundingSourcesPanel } from './FundingSourcesPanel';

export function FundingSourcesButton({ scenarioId, tourId, canEdit }: { scenarioId: string | null; tourId: string; canEdit: boolean }) {
  const [open, setOpen] = useState(false);
  return (
    <>
      <Button type="button" size="sm" variant="outline" disabled={!scenarioId} onClick={() => setOpen(true)}>
        <Landmark className="h-4 w-4" /> Funding
      </Button>
      <Dialog open={open} onOpenChange={setOpen}>
        <DialogContent className="max-h-[90vh] max-w-2xl overflow-y-auto">
          <DialogHeader>
            <DialogTitle>Funding sources</DialogTitle>
          </DialogHeader>
          <FundingSourcesPanel scenarioId={scenarioId} tourId={tourId} canEdit={canEdit} />
        </DialogContent>
      </Dialog>
    </>
  );
}
