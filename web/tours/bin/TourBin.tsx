import { useQuery, useQueryClient } from '@tanstack/react-query';
import { ArrowLeft, Trash2 } from 'lucide-react';
import { useEffect, useMemo, useRef } from 'react';
import { useConfirm } from '../../foundation/confirm/useConfirm';
import { formatDateSafe } from '../../foundation/dateUtils';
import { PageLink } from '../../app/layout/PageLink';
import { Button } from '../../foundation/ui/button';
import { SpinnerScreen } from '../../foundation/ui/spinner';
import { daysUntilPermanentDeletion, deleteTour, isExpiredInBin, purgeExpiredTours, restoreTourFromBin } from '../rules/tourOperations';
import type { TourLike } from '../rules/tourStatus';
import { useTourListServices, type TourListServices, type TourListUser } from '../list/tourListServices';
import { useTourListUser } from '../list/useTourListUser';

/** Deleted tours, kept 14 days: profile administrators restore them or delete them for good. */
export default function TourBin() {
  const services = useTourListServices();
  if (!services) return <SpinnerScreen text="Loading bin..." />;
  return <TourBinPage services={services} />;
}

function TourBinPage({ services }: { services: TourListServices }) {
  const user = useTourListUser(services, 'TourBin');
  if (!user) return <SpinnerScreen text="Loading bin..." />;
  if (user.role !== 'admin') return <AccessDenied />;
  return <BinList services={services} user={user} />;
}

function AccessDenied() {
  return (
    <div className="flex flex-col items-center gap-4 py-20 text-center">
      <h1 className="text-xl font-semibold text-foreground">Access denied</h1>
      <Button variant="secondary" asChild>
        <PageLink page="Tours">Back to Tours</PageLink>
      </Button>
    </div>
  );
}

function BinList({ services }: { services: TourListServices; user: TourListUser }) {
  const queryClient = useQueryClient();
  const { confirm } = useConfirm();
  const tours = useQuery({ queryKey: ['tours'], queryFn: () => services.listTours() });
  const deleted = useMemo(() => (tours.data ?? []).filter((tour) => tour.status === 'deleted'), [tours.data]);

  // Whenever the list is built, tours kept 14 whole days are removed (each once per visit: a delete
  // made offline stays queued, and the tour leaves the device's list at once).
  const purged = useRef(new Set<string>());
  useEffect(() => {
    const due = deleted.filter((tour) => !purged.current.has(tour.id));
    if (!due.length) return;
    for (const tour of due) purged.current.add(tour.id);
    void purgeExpiredTours(services.entities, due).then((removed) => {
      if (removed.length) void queryClient.invalidateQueries({ queryKey: ['tours'] });
    });
  }, [deleted, services, queryClient]);

  const refresh = (tour: TourLike) =>
    Promise.all([queryClient.invalidateQueries({ queryKey: ['tours'] }), queryClient.invalidateQueries({ queryKey: ['tour', tour.id] })]);
  const restore = async (tour: TourLike) => {
    try {
      await restoreTourFromBin(services.entities, tour.id);
    } catch (error) {
      console.error('[TourBin] Restore failed:', error);
    }
    await refresh(tour);
  };
  const deleteForever = async (tour: TourLike) => {
    const confirmed = await confirm({
      title: 'Permanently Delete Tour',
      message: `Permanently delete "${tour.name ?? ''}"? This cannot be undone.`,
      confirmText: 'Delete Forever',
      cancelText: 'Cancel',
      destructive: true,
    });
    if (!confirmed) return;
    try {
      await deleteTour(services.entities, tour.id);
    } catch (error) {
      console.error('[TourBin] Delete failed:', error);
    }
    await refresh(tour);
  };

  if (tours.isPending) return <SpinnerScreen text="Loading bin..." />;
  const now = new Date();
  const kept = deleted.filter((tour) => !isExpiredInBin(tour, now));
  return (
    <div className="mx-auto max-w-4xl px-4 py-8">
      <header className="mb-8 flex items-center gap-4">
        <Button variant="ghost" size="sm" asChild>
          <PageLink page="Tours">
            <ArrowLeft className="h-4 w-4" /> Back
          </PageLink>
        </Button>
        <div>
          <h1 className="text-2xl font-bold text-foreground">Tour Bin</h1>
          <p className="text-sm text-muted-foreground">Deleted tours are kept for 14 days before being permanently removed</p>
        </div>
      </header>
      {kept.length === 0 ? (
        <div className="flex flex-col items-center gap-3 py-16 text-center">
          <Trash2 className="h-12 w-12 text-muted-foreground" aria-hidden="true" />
          <h2 className="text-xl font-semibold text-foreground">Bin is empty</h2>
          <p className="text-muted-foreground">No deleted tours to show</p>
        </div>
      ) : (
        <ul className="space-y-3">
          {kept.map((tour) => {
            const left = daysUntilPermanentDeletion(tour, now);
            return (
              <li key={tour.id} data-testid="bin-row" className="flex flex-wrap items-center justify-between gap-4 rounded-2xl border border-border bg-surface p-4">
                <div className="min-w-0">
                  <p className="truncate font-semibold text-foreground">{tour.name}</p>
                  <p className="text-sm text-muted-foreground">{tour.artist_name}</p>
                  <p className="text-sm text-muted-foreground">Deleted: {formatDateSafe(tour.deleted_at ?? undefined)}</p>
                  <p className={left <= 3 ? 'text-sm font-medium text-red-500' : 'text-sm font-medium text-yellow-500'}>
                    {left} days until permanent deletion
                  </p>
                </div>
                <div className="flex gap-2">
                  <Button variant="secondary" size="sm" onClick={() => void restore(tour)}>
                    Restore
                  </Button>
                  <Button variant="destructive" size="sm" onClick={() => void deleteForever(tour)}>
                    Delete Forever
                  </Button>
                </div>
              </li>
            );
          })}
        </ul>
      )}
    </div>
  );
}
