// The merch inventory of a tour ("/merch-dashboard?tourId=…"): its items with prices and stock, the dialogs
// that change them, the imports and exports, and the list of shows leading to each night's page.
import { ArrowLeft, Plus } from 'lucide-react';
import { useCallback, useMemo, useState } from 'react';
import { Link, useSearchParams } from 'react-router';
import { useConfirm } from '../../foundation/confirm/useConfirm';
import { useModuleGate } from '../../app/guards/useModuleGate';
import { pagePath } from '../../app/navigation/pagePath';
import { TOUR_ID_KEYS, firstParam } from '../../app/navigation/urlParams';
import { useModuleBackUrl } from '../../app/navigation/useModuleBackUrl';
import { toast } from '../../app/toast/toastStore';
import { Button } from '../../foundation/ui/button';
import { Card } from '../../foundation/ui/card';
import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuTrigger } from '../../foundation/ui/dropdown-menu';
import { Input } from '../../foundation/ui/input';
import { savePdf, useExportRun } from '../../documents/exports';
import { SpinnerScreen } from '../../foundation/ui/spinner';
import { useTour } from '../../tours/detail/tourData';
import { compareText, plural, variantsOf } from '../logic/stock';
import { entities, errorText, readPricesAndStock, useInvalidateInventory, useInventory, useTourDates, type MerchItem } from '../merchData';
import { ItemThumb } from '../shared/ItemThumb';
import { defaultPricesText, shortShowDate, stockTotals, variantsText } from '../shared/merchText';
import { InventoryExportDialog } from './InventoryExportDialog';
import { MerchAdjustStock } from './MerchAdjustStock';
import { MerchImport } from './MerchImport';
import { MerchItemEditor } from './MerchItemEditor';
import { PricelistDialog } from './PricelistDialog';
import { ReconcileStockDialog } from './ReconcileStockDialog';
import { exportTourSummary, type SummaryTour } from './tourSummaryExport';

type Open =
  | { kind: 'editor'; item: MerchItem | null }
  | { kind: 'adjust'; item: MerchItem }
  | { kind: 'import' }
  | { kind: 'reconcile' }
  | { kind: 'inventory' }
  | { kind: 'pricelist' }
  | null;

function useFold(key: string): [boolean, () => void] {
  const [open, setOpen] = useState(() => localStorage.getItem(key) !== 'false');
  return [open, () => setOpen((was) => (localStorage.setItem(key, String(!was)), !was))];
}

export default function MerchDashboard() {
  const [params] = useSearchParams();
  const tourId = firstParam(params, TOUR_ID_KEYS) ?? '';
  const gate = useModuleGate('merch', tourId || null);
  const tour = useTour(tourId || undefined);
  if (!tourId) return <p className="p-8 text-center text-muted-foreground">Open the merch inventory from a tour dashboard.</p>;
  if (gate.loading || tour.isPending) return <SpinnerScreen text="Loading…" />;
  if (!gate.allowed) return null;
  return <DashboardPage tourId={tourId} tour={tour.data ?? null} />;
}

function DashboardPage({ tourId, tour }: { tourId: string; tour: (SummaryTour & { id: string }) | null }) {
  const { items, prices, stock } = useInventory(tourId);
  const dates = useTourDates(tourId);
  const refresh = useInvalidateInventory(tourId);
  const backUrl = useModuleBackUrl({ tour: tour as never });
  const { confirm } = useConfirm();
  const [search, setSearch] = useState('');
  const [open, setOpen] = useState<Open>(null);
  const summaryRun = useExportRun();
  const summarising = summaryRun.progress !== null;
  const [inventoryOpen, toggleInventory] = useFold('merchInventoryOpen');
  const [showsOpen, toggleShows] = useFold('merchShowsOpen');
  const allItems = useMemo(() => items.data ?? [], [items.data]);
  const loadPricesAndStock = useCallback(() => readPricesAndStock(allItems.map((item) => item.id)), [allItems]);
  const priceRows = prices.data ?? [];
  const stockRows = stock.data ?? [];
  const needle = search.trim().toLowerCase();
  const shown = allItems
    .filter((item) => !needle || (item.name ?? '').toLowerCase().includes(needle) || variantsOf(item).some((v) => v.toLowerCase().includes(needle)))
    .sort((a, b) => compareText(a.name ?? '', b.name ?? ''));
  const showDates = dates.data ?? [];

  async function deleteItem(item: MerchItem) {
    const ok = await confirm({
      title: 'Delete merch item',
      message: `Delete "${item.name ?? ''}"? Prices and stock for it will be removed too.`,
      confirmText: 'Delete',
      cancelText: 'Cancel',
      destructive: true,
    });
    if (!ok) return;
    try {
      for (const price of priceRows.filter((p) => p.item_id === item.id)) await entities.MerchPrice.delete(price.id);
      for (const row of stockRows.filter((s) => s.item_id === item.id)) await entities.MerchStock.delete(row.id);
      await entities.MerchItem.delete(item.id);
      await refresh();
      toast({ title: 'Item deleted' });
    } catch (error) {
      toast({ title: 'Could not delete item', description: errorText(error), variant: 'destructive' });
    }
  }

  async function summary() {
    try {
      await summaryRun.run('Generating PDF...', () => exportTourSummary(tour ?? {}, showDates, allItems, stockRows, savePdf));
    } catch (error) {
      toast({ title: 'Could not export tour summary', description: errorText(error), variant: 'destructive' });
    }
  }

  const noItems = allItems.length === 0;
  return (
    <section className="mx-auto grid max-w-4xl gap-4 px-4 py-6" data-testid="merch-dashboard">
      <header className="flex flex-wrap items-center gap-3">
        <Link to={backUrl ?? `${pagePath('TourDashboard')}?id=${tourId}&stay=true`} aria-label="Back" className="rounded-md p-2 hover:bg-surface-raised">
          <ArrowLeft className="h-5 w-5" />
        </Link>
        <div className="flex-1">
          <h1 className="text-xl font-semibold">{tour?.name ?? 'Loading…'}</h1>
          <p className="text-sm text-muted-foreground">Merch inventory</p>
        </div>
        <DropdownMenu>
          <DropdownMenuTrigger asChild>
            <Button variant="outline">Actions</Button>
          </DropdownMenuTrigger>
          <DropdownMenuContent align="end">
            <DropdownMenuItem disabled={noItems} onSelect={() => setOpen({ kind: 'pricelist' })}>
               Pricelist
            </DropdownMenuItem>
            <DropdownMenuItem onSelect={() => setOpen({ kind: 'import' })}> Import</DropdownMenuItem>
            <DropdownMenuItem disabled={noItems} onSelect={() => setOpen({ kind: 'reconcile' })}>
               Reconcile stock
            </DropdownMenuItem>
            <DropdownMenuItem disabled={noItems || showDates.length === 0 || summarising} onSelect={() => void summary()}>
              Tour summary
            </DropdownMenuItem>
            <DropdownMenuItem disabled={noItems} onSelect={() => setOpen({ kind: 'inventory' })}>
               Inventory (CSV / PDF)
            </DropdownMenuItem>
          </DropdownMenuContent>
        </DropdownMenu>
        <Button onClick={() => setOpen({ kind: 'editor', item: null })}>
          <Plus className="mr-1 h-4 w-4" /> Add item
        </Button>
      </header>

      <Card className="grid gap-3 p-4">
        <button type="button" className="flex items-center justify-between text-left" onClick={toggleInventory}>
          <h2 className="text-lg font-semibold">Inventory</h2>
          <span className="text-sm text-muted-foreground">{plural(allItems.length, 'item')}</span>
        </button>
        {inventoryOpen ? (
          noItems ? (
            <div className="grid justify-items-center gap-2 py-6 text-center">
              <p className="font-medium">No merch items yet</p>
              <p className="max-w-md text-sm text-muted-foreground">
                Add your first tee, hoodie, LP or whatever you&apos;re selling. You&apos;ll be able to set variants and per-currency prices from the editor.
              </p>
              <Button onClick={() => setOpen({ kind: 'editor', item: null })}> Add your first item</Button>
            </div>
          ) : (
            <>
              <Input placeholder="Search items or variants" value={search} onChange={(e) => setSearch(e.target.value)} aria-label="Search items or variants" />
              {shown.length === 0 ? <p className="text-sm text-muted-foreground">No items match &quot;{search}&quot;.</p> : null}
              <ul className="grid gap-2">
                {shown.map((item) => {
                  const totals = stockTotals(item, stockRows);
                  return (
                    <li key={item.id} data-testid="merch-item-row" className="flex items-center gap-3 rounded-lg border border-border p-2">
                      <button type="button" className="flex min-w-0 flex-1 items-center gap-3 text-left" onClick={() => setOpen({ kind: 'editor', item })}>
                        <ItemThumb item={item} />
                        <div className="min-w-0 flex-1">
                          <div className="truncate font-medium">{item.name}</div>
                          <div className="truncate text-xs text-muted-foreground">{variantsText(item)}</div>
                        </div>
                        <div className="text-right text-sm">
                          <div>{defaultPricesText(item, priceRows)}</div>
                          {totals.starting > 0 ? (
                            <div className="text-xs text-muted-foreground" data-testid="merch-item-stock">
                              {totals.onHand} of {totals.starting}
                            </div>
                          ) : null}
                        </div>
                      </button>
                      <Button variant="outline" size="sm" onClick={() => setOpen({ kind: 'adjust', item })}>
                        Adjust stock
                      </Button>
                      <Button variant="ghost" size="sm" onClick={() => void deleteItem(item)}>
                        Delete item
                      </Button>
                    </li>
                  );
                })}
              </ul>
            </>
          )
        ) : null}
      </Card>

      <Card className="grid gap-3 p-4">
        <button type="button" className="flex items-center justify-between text-left" onClick={toggleShows}>
          <h2 className="text-lg font-semibold">Shows</h2>
          <span className="text-sm text-muted-foreground">{plural(showDates.length, 'date')}</span>
        </button>
        {showsOpen ? (
          <>
            <p className="text-xs text-muted-foreground">Tap a date to see its merch overview (stock remaining + tonight&apos;s revenue).</p>
            <ul className="grid gap-1">
              {showDates.map((date) => (
                <li key={date.id}>
                  <Link className="block rounded-md p-2 hover:bg-surface-raised" to={`${pagePath('MerchShow')}?tourDateId=${date.id}`}>
                    <span className="font-medium">
                      {shortShowDate(date.date)} · {date.venue_name}
                    </span>
                    {date.name && date.name !== date.venue_name ? <div className="text-xs text-muted-foreground">{date.name}</div> : null}
                  </Link>
                </li>
              ))}
            </ul>
          </>
        ) : null}
      </Card>

      {open?.kind === 'editor' ? (
        <MerchItemEditor
          tourId={tourId}
          artistId={tour?.artist_id ?? null}
          item={open.item}
          prices={priceRows}
          stock={stockRows}
          onClose={() => setOpen(null)}
          onSaved={() => void refresh()}
        />
      ) : null}
      {open?.kind === 'adjust' ? <MerchAdjustStock tourId={tourId} item={open.item} stock={stockRows} onClose={() => setOpen(null)} onSaved={() => void refresh()} /> : null}
      {open?.kind === 'import' ? <MerchImport tourId={tourId} artistId={tour?.artist_id ?? null} onClose={() => setOpen(null)} onSaved={() => void refresh()} /> : null}
      {open?.kind === 'reconcile' ? <ReconcileStockDialog tourId={tourId} items={allItems} stock={stockRows} onClose={() => setOpen(null)} onSaved={() => void refresh()} /> : null}
      {open?.kind === 'pricelist' ? <PricelistDialog tour={tour ?? {}} items={allItems} prices={priceRows} dates={showDates} onClose={() => setOpen(null)} /> : null}
      {open?.kind === 'inventory' ? (
        <InventoryExportDialog tourName={tour?.name ?? ''} items={allItems} load={loadPricesAndStock} onClose={() => setOpen(null)} />
      ) : null}
    </section>
  );
}
