// "Move to Bin" on a tour's detail page: after the confirmation the tour goes to the bin and the page
// returns to the tour list of its artist.
import { Trash2 } from 'lucide-react';
import { useNavigate } from 'react-router';
import { useConfirm } from '../../foundation/confirm/useConfirm';
import { pagePath } from '../../app/navigation/pagePath';
import { Button } from '../../foundation/ui/button';
import { appClient } from '../../app/wiring/appClient';
import type { TourRecord } from '../../store/entityMap';
import { moveTourToBin } from '../rules/tourOperations';

export function moveToBinMessage(tourName: string): string {
  return `Move "${tourName}" to the bin? It will be permanently deleted after 14 days.`;
}

export function MoveToBinButton({ tour }: { tour: TourRecord }) {
  const navigate = useNavigate();
  const { confirm } = useConfirm();
  const moveToBin = async () => {
    const confirmed = await confirm({
      title: 'Move to Bin',
      message: moveToBinMessage(String(tour.name ?? '')),
      confirmText: 'Move to Bin',
      cancelText: 'Cancel',
      destructive: true,
    });
    if (!confirmed) return;
    try {
      await moveTourToBin(appClient.entities, tour.id);
    } catch (error) {
      console.error('[TourDetail] Move to bin failed:', error);
      return;
    }
    navigate(`${pagePath('Tours')}?artist=${encodeURIComponent(tour.artist_name ?? '')}`);
  };
  return (
    <Button variant="destructive" size="sm" onClick={() => void moveToBin()}>
      <Trash2 className="h-4 w-4" /> Move to Bin
    </Button>
  );
}
