// The day-sheet header's "Fleet" button: opens the tour's fleet in a dialog.
import { Truck } from 'lucide-react';
import { useState } from 'react';
import { Button } from '../../foundation/ui/button';
import { Dialog, DialogContent, DialogHeader, DialogTitle } from '../../foundation/ui/dialog';
import { TourFleetPanel } from './TourFleetPanel';

export function FleetPill({ tourId, artistId, lightMode, compact = false }: { tourId: string | null | undefined; artistId: string | null | undefined; lightMode?: boolean; compact?: boolean }) {
  const [open, setOpen] = useState(false);
  if (!tourId) return null;
  return (
    <>
      <Button type="button" variant="secondary" size={compact ? 'icon' : 'sm'} title="Tour fleet" aria-label={compact ? 'Tour fleet' : undefined} onClick={() => setOpen(true)}>
        <Truck className={compact ? 'h-4 w-4' : 'mr-1 h-4 w-4'} aria-hidden="true" />
        {!compact && 'Fleet'}
      </Button>
      <Dialog open={open} onOpenChange={setOpen}>
        <DialogContent className="max-w-xl">
          <DialogHeader>
            <DialogTitle>Fleet for this tour</DialogTitle>
          </DialogHeader>
          <TourFleetPanel tourId={tourId} artistId={artistId ?? ''} lightMode={lightMode} showTitle={false} />
        </DialogContent>
      </Dialog>
    </>
  );
}
