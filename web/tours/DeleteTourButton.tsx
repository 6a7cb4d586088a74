import { useQuery } from '@tanstack/react-query';
import { useState } from 'react';
import { useNavigate } from 'react-router';
import { pagePath } from '../app/navigation/pagePath';
import { Button } from '../foundation/ui/button';
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from '../foundation/ui/dialog';
import { deleteTour } from './rules/tourOperations';
import type { TourLike } from './rules/tourStatus';
import { useTourListServices, type TourListServices, type TourListUser } from './list/tourListServices';
import { toast } from '../foundation/ui/toaster';

export interface DeleteTourButtonProps {
  tour: TourLike;
  currentUser: TourListUser | null;
  lightMode?: boolean;
}

const REMOVED = [
  'All budget data (salaries, accommodations, expenses)',
  'All "On The Road" cash & expenses',
  'All "Tourvane" schedules, contacts, and venue details',
  'All venues and income records',
];

/**
 * "Delete Tour" with everything that belongs to the tour, across every module. Shown to those who may
 * delete the tour's artist's tours, or, for a tour without an artist id, to profile administrators.
 */
export function DeleteTourButton(props: DeleteTourButtonProps) {
  const services = useTourListServices();
  if (!services) return null;
  return <DeleteTourButtonFor services={services} {...props} />;
}

function DeleteTourButtonFor({ services, tour, currentUser }: DeleteTourButtonProps & { services: TourListServices }) {
  const navigate = useNavigate();
  const [open, setOpen] = useState(false);
  const [deleting, setDeleting] = useState(false);
  const artistId = tour.artist_id ?? null;
  const mayDelete = useQuery({
    queryKey: ['canDeleteTourForArtist', artistId],
    enabled: Boolean(artistId),
    queryFn: () => services.canDeleteTourForArtist(artistId as string),
  });
  const shown = artistId ? mayDelete.data === true : currentUser?.role === 'admin';
  if (!shown) return null;

  const run = async () => {
    setDeleting(true);
    try {
      await deleteTour(services.entities, tour.id);
      setOpen(false);
      void navigate(pagePath('Tourvane'));
    } catch (error) {
      console.error('[DeleteTourButton] Delete failed:', error);
      toast.error('Failed to delete tour. Please try again.');
    } finally {
      setDeleting(false);
    }
  };

  return (
    <>
      <Button variant="destructive" size="sm" onClick={() => setOpen(true)}>
        Delete Tour
      </Button>
      <Dialog open={open} onOpenChange={(next) => !deleting && setOpen(next)}>
        <DialogContent>
          <DialogHeader>
            <DialogTitle>Delete Tour Permanently?</DialogTitle>
            <DialogDescription>This will permanently delete "{tour.name ?? ''}" and ALL associated data across ALL modules:</DialogDescription>
          </DialogHeader>
          <div className="rounded-lg border border-destructive/40 bg-destructive/10 p-3 text-sm">
            <p className="mb-1 font-semibold">This will delete:</p>
            <ul className="list-disc space-y-0.5 pl-5">
              {REMOVED.map((line) => (
                <li key={line}>{line}</li>
              ))}
            </ul>
          </div>
          <p className="text-sm font-semibold text-destructive">⚠️ This action cannot be undone</p>
          <DialogFooter>
            <Button variant="secondary" disabled={deleting} onClick={() => setOpen(false)}>
              Cancel
            </Button>
            <Button variant="destructive" disabled={deleting} onClick={() => void run()}>
              {deleting ? 'Deleting...' : 'Delete Permanently'}
            </Button>
          </DialogFooter>
        </DialogContent>
      </Dialog>
    </>
  );
}
