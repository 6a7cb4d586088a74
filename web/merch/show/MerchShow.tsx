// One show's merch night ("/merch-show?tourDateId=…"): tonight's settlement, the sales with their uploads,
// comps, venue cuts, seller fees, cash receipts, notes, the stock left, and the push to the budget.
import { useQuery } from '@tanstack/react-query';
import { ArrowLeft, CheckCircle2, FileDown, Trash2 } from 'lucide-react';
import { useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { Link, useSearchParams } from 'react-router';
import { useConfirm } from '../../foundation/confirm/useConfirm';
import { useModuleGate } from '../../app/guards/useModuleGate';
import { pagePath } from '../../app/navigation/pagePath';
import { TOUR_DATE_ID_KEYS, firstParam } from '../../app/navigation/urlParams';
import { toast } from '../../app/toast/toastStore';
import { Button } from '../../foundation/ui/button';
import { Card } from '../../foundation/ui/card';
import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuTrigger } from '../../foundation/ui/dropdown-menu';
import { Input } from '../../foundation/ui/input';
import { SpinnerScreen } from '../../foundation/ui/spinner';
import { auth } from '../../app/wiring/auth';
import { Decimal } from '../../budget/money';
import { saveCsv, savePdf, useExportRun } from '../../documents/exports';
import { useTour } from '../../tours/detail/tourData';
import { merchMoney, merchSymbol, merchWholeMoney } from '../logic/currencies';
import { nightlySheetCsv, nightlySheetData, nightlySheetFileName } from '../logic/nightlySheet';
import { calcSettlement, tourCardProcessor } from '../logic/settlement';
import { plural } from '../logic/stock';
import { entities, errorText, moveStock, newId, useInventory, type MerchSale } from '../merchData';
import { nightlySheetPdf } from '../pdf/nightlySheetPdf';
import { readArtistBrand } from '../pdf/artistBrand';
import { ItemThumb } from '../shared/ItemThumb';
import { longShowDate, stockTotals, variantsText } from '../shared/merchText';
import { AddCompDialog } from './AddCompDialog';
import { AddSaleDialog } from './AddSaleDialog';
import { CashReceiptDialog } from './CashReceiptDialog';
import { CardProcessorFeeDialog, ConcessionDialog, SellerFeeDialog } from './DeductionDialogs';
import { printReceipt } from './printReceipt';
import { PushMerchDialog } from './PushMerchDialog';
import { removeSale, saleStore } from './saleActions';
import { SalesUploadDialog } from './SalesUploadDialog';
import { SettlementSummary, SettlementTable } from './SettlementSummary';
import { useRefreshNight, useShowNight, type MerchCashReceipt, type MerchConcession, type MerchSellerFee } from './showData';
import { TodayScheduleDialog } from './TodayScheduleDialog';
import { pdfFontsFor } from '../../documents/pdf/fontedPdf';

type Open =
  | { kind: 'sale' | 'upload' | 'comp' | 'card' | 'push' | 'schedule' }
  | { kind: 'concession'; concession: MerchConcession | null }
  | { kind: 'fee'; fee: MerchSellerFee | null }
  | { kind: 'receipt'; type: 'customer_sale' | 'seller_payment' }
  | null;

const timeOf = (iso: string | null | undefined) => (iso ? new Date(iso).toLocaleTimeString('en-GB', { hour: '2-digit', minute: '2-digit' }) : '');

export default function MerchShow() {
  const [params] = useSearchParams();
  const dateId = firstParam(params, TOUR_DATE_ID_KEYS) ?? '';
  const night = useShowNight(dateId);
  const tourId = night.date.data?.tour_id ?? '';
  const gate = useModuleGate('merch', tourId || null);
  const tour = useTour(tourId || undefined);
  if (night.date.isPending || (tourId && (gate.loading || tour.isPending))) return <SpinnerScreen text="Loading…" />;
  if (!night.date.data)
    return (
      <section className="mx-auto grid max-w-xl gap-3 px-4 py-20 text-center">
        <h1 className="text-xl font-semibold">Show not found</h1>
        <p className="text-sm text-muted-foreground">
          Couldn&apos;t find a tour date with that id. If you just synced, give it a moment and try again, or go back and pick a different show.
        </p>
        <Link className="text-primary hover:underline" to="/">
          Back to Home
        </Link>
      </section>
    );
  if (!gate.allowed) return null;
  return <ShowPage dateId={dateId} tourId={tourId} tour={(tour.data ?? { id: tourId }) as TourLike} />;
}

type TourLike = { id: string; name?: string | null; artist_id?: string | null; artist_name?: string | null; card_processor_name?: string | null; card_processor_fee_percentage?: number | null };

function Section({ title, action, children }: { title: string; action?: ReactNode; children: ReactNode }) {
  return (
    <Card className="grid gap-2 p-4">
      <div className="flex items-center justify-between gap-2">
        <h2 className="font-semibold">{title}</h2>
        {action}
      </div>
      {children}
    </Card>
  );
}

function ShowPage({ dateId, tourId, tour }: { dateId: string; tourId: string; tour: TourLike }) {
  const night = useShowNight(dateId);
  const { items, prices, stock } = useInventory(tourId);
  const refresh = useRefreshNight(dateId, tourId);
  const { confirm } = useConfirm();
  const me = useQuery({ queryKey: ['merchMe'], queryFn: () => auth.me().catch(() => null) });
  const [open, setOpen] = useState<Open>(null);
  const [salesOpen, setSalesOpen] = useState(false);
  const date = night.date.data!;
  const sales = useMemo(() => night.sales.data ?? [], [night.sales.data]);
  const comps = night.comps.data ?? [];
  const concessions = night.concessions.data ?? [];
  const fees = night.fees.data ?? [];
  const receipts = night.receipts.data ?? [];
  const allItems = (items.data ?? []).slice().sort((a, b) => (a.name ?? '').localeCompare(b.name ?? ''));
  const stockRows = useMemo(() => stock.data ?? [], [stock.data]);
  const settlement = calcSettlement(sales, concessions, fees, tourCardProcessor(tour));
  const store = saleStore(entities, moveStock, stockRows, newId);
  const [attendance, setAttendance] = useState(date.attendance ? String(date.attendance) : '');
  const [notes, setNotes] = useState(date.merch_notes ?? '');
  const [savingNotes, setSavingNotes] = useState(false);
  const exportRun = useExportRun();
  const attendanceTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const venue = date.venue_name || date.name || 'Show';
  const afterSales = () => refresh('sales', 'stock', 'comps');

  async function saveAttendance(text: string) {
    if (attendanceTimer.current) clearTimeout(attendanceTimer.current);
    try {
      await entities.TourvaneTourDate.update(dateId, { attendance: text ? Math.trunc(Number(text)) : null });
    } catch (error) {
      toast({ title: 'Could not save attendance', description: errorText(error), variant: 'destructive' });
    }
  }
  useEffect(() => () => {
    if (attendanceTimer.current) clearTimeout(attendanceTimer.current);
  }, []);

  async function saveNotes() {
    if (notes === (date.merch_notes ?? '')) return;
    setSavingNotes(true);
    try {
      await entities.TourvaneTourDate.update(dateId, { merch_notes: notes });
      await refresh('showDate');
    } catch (error) {
      toast({ title: 'Could not save notes', description: errorText(error), variant: 'destructive' });
    } finally {
      setSavingNotes(false);
    }
  }

  async function deleteSale(sale: MerchSale) {
    const ok = await confirm({ title: 'Delete this sale?', message: 'The quantity will be added back to stock and the sale removed from the night.', confirmText: 'Delete', destructive: true });
    if (!ok) return;
    try {
      await removeSale(store, sale);
      toast({ title: 'Sale removed' });
    } catch (error) {
      toast({ title: 'Could not delete sale', description: errorText(error), variant: 'destructive' });
    } finally {
      await afterSales();
    }
  }

  async function deleteComp(comp: { id: string; item_id?: string | null; variant?: string | null; delta?: number | null }) {
    const n = Math.abs(comp.delta ?? 0);
    if (!(await confirm({ title: 'Delete comp?', message: `Restore ${n} back to stock?`, confirmText: 'Delete', destructive: true }))) return;
    try {
      if (comp.item_id) await moveStock(stockRows, comp.item_id, comp.variant, n);
      await entities.MerchStockMovement.delete(comp.id);
    } catch (error) {
      toast({ title: 'Could not delete comp', description: errorText(error), variant: 'destructive' });
    } finally {
      await refresh('comps', 'stock');
    }
  }

  async function deleteRow(entity: 'MerchConcession' | 'MerchSellerFee' | 'MerchCashReceipt', id: string, question: { title: string; message: string; confirmText: string }, done: string, failed: string) {
    if (!(await confirm({ ...question, destructive: true }))) return;
    try {
      await entities[entity].delete(id);
      toast({ title: done });
    } catch (error) {
      toast({ title: failed, description: errorText(error), variant: 'destructive' });
    } finally {
      await refresh('concessions', 'fees', 'receipts');
    }
  }

  const sheetHeader = (artistName: string | null) => ({ artistName, tourName: tour.name ?? null, venue, dateText: longShowDate(date.date) });
  const sheetName = (extension: 'csv' | 'pdf') => nightlySheetFileName(tour.name ?? null, date.date ?? null, date.venue_name || date.name || null, extension);

  async function exportSheet(kind: 'csv' | 'pdf') {
    try {
      await exportRun.run(kind === 'csv' ? 'Generating CSV...' : 'Generating PDF...', async () => {
        const sheet = nightlySheetData(sales, comps, allItems, stockRows, attendance ? Number(attendance) : null);
        if (kind === 'csv') {
          const csv = nightlySheetCsv(sheet, sheetHeader(tour.artist_name ?? null), { sales, concessions, fees, processor: tourCardProcessor(tour) });
          await saveCsv(csv, sheetName('csv'));
        } else {
          const brand = await readArtistBrand(tour);
          await savePdf(nightlySheetPdf({ sheet, header: sheetHeader(brand.name || null), settlement, logo: brand.logo, now: new Date(), fonts: await pdfFontsFor(sheet, brand.name, tour.name) }), sheetName('pdf'));
        }
      });
    } catch (error) {
      toast({ title: kind === 'csv' ? 'Could not export CSV' : 'Could not export PDF', description: errorText(error), variant: 'destructive' });
    }
  }

  async function reprint(receipt: MerchCashReceipt) {
    try {
      await exportRun.run('Generating PDF...', () => printReceipt(receipt, { tour, date }, savePdf, { issuer: null, recipient: null }));
    } catch (error) {
      toast({ title: 'Could not re-print receipt', description: errorText(error), variant: 'destructive' });
    }
  }

  const cardTotals = [...settlement.cardGrossByCurrency].map(([c, v]) => merchWholeMoney(v, c)).join(' + ') || '—';
  const cashTotals =
    [...settlement.grossByCurrency]
      .map(([c, v]) => [c, v.sub(settlement.cardGrossByCurrency.get(c) ?? Decimal.ZERO)] as const)
      .filter(([, v]) => v.isPositive())
      .map(([c, v]) => merchWholeMoney(v, c))
      .join(' + ') || '—';
  const attendanceNumber = Number(attendance);
  const perHead =
    attendanceNumber > 0
      ? [...settlement.grossByCurrency].map(([c, v]) => `${merchSymbol(c)}${v.div(attendanceNumber, 2).toFixed(2)}`).join(' + ')
      : '';
  const totalStock = allItems.reduce(
    (sum, item) => {
      const t = stockTotals(item, stockRows);
      return { onHand: sum.onHand + t.onHand, starting: sum.starting + t.starting };
    },
    { onHand: 0, starting: 0 },
  );
  const itemName = (id: string | null | undefined) => allItems.find((i) => i.id === id)?.name;
  const cardLabel = tour.card_processor_fee_percentage ? `${tour.card_processor_name || 'Card'} · ${tour.card_processor_fee_percentage}%` : 'Add card fee';

  return (
    <section className="mx-auto grid max-w-4xl gap-4 px-4 py-6" data-testid="merch-show">
      <header className="flex flex-wrap items-start gap-3">
        <Link to={`${pagePath('MerchDashboard')}?tourId=${tourId}`} aria-label="Back" className="rounded-md p-2 hover:bg-surface-raised">
          <ArrowLeft className="h-5 w-5" />
        </Link>
        <div className="flex-1">
          <p className="text-sm text-muted-foreground">{tour.name}</p>
          <p className="text-xs uppercase tracking-wide text-muted-foreground">Merch · tonight</p>
          <h1 className="text-xl font-semibold">{venue}</h1>
          <p className="text-sm text-muted-foreground">{longShowDate(date.date)}</p>
        </div>
        <Button variant="outline" onClick={() => setOpen({ kind: 'schedule' })}>
          Today&apos;s schedule
        </Button>
      </header>

      <Card className="grid gap-3 p-4">
        <div className="flex flex-wrap items-center gap-2">
          <h2 className="flex-1 font-semibold">Tonight&apos;s net settlement</h2>
          {date.merch_pushed_to_budget_at ? (
            <span className="flex items-center gap-1 text-xs text-success">
              <CheckCircle2 className="h-4 w-4" /> Pushed
            </span>
          ) : null}
          <Button variant="outline" size="sm" onClick={() => setOpen({ kind: 'card' })}>
            {cardLabel}
          </Button>
        </div>
        <SettlementSummary settlement={settlement} />
        <div className="flex flex-wrap items-center gap-2 text-sm">
          <label className="flex items-center gap-2">
            Attend
            <Input
              aria-label="Attend"
              className="w-24"
              inputMode="numeric"
              value={attendance}
              onChange={(e) => {
                const digits = e.target.value.replace(/\D/g, '');
                setAttendance(digits);
                if (attendanceTimer.current) clearTimeout(attendanceTimer.current);
                attendanceTimer.current = setTimeout(() => void saveAttendance(digits), 600);
              }}
              onBlur={() => void saveAttendance(attendance)}
            />
          </label>
          {perHead ? <span className="text-muted-foreground">/head {perHead}</span> : null}
        </div>
        <SettlementTable settlement={settlement} />
        <Button className="justify-self-start" disabled={settlement.grossByCurrency.size === 0} onClick={() => setOpen({ kind: 'push' })}>
          Push to Budget 
        </Button>
      </Card>

      <h2 className="text-sm font-semibold uppercase tracking-wide text-muted-foreground">Inputs</h2>
      <Section
        title="Sales"
        action={
          <div className="flex flex-wrap gap-2">
            <Button size="sm" disabled={allItems.length === 0} title={allItems.length === 0 ? 'Add merch items in the inventory page first' : undefined} onClick={() => setOpen({ kind: 'sale' })}>
               Add sale
            </Button>
            <Button size="sm" variant="outline" onClick={() => setOpen({ kind: 'upload' })}>
               Upload card summary
            </Button>
            <DropdownMenu>
              <DropdownMenuTrigger asChild>
                <Button size="sm" variant="outline" disabled={exportRun.progress !== null}>
                  {exportRun.progress !== null ? ' Exporting…' : ' Export'}
                </Button>
              </DropdownMenuTrigger>
              <DropdownMenuContent align="end">
                <DropdownMenuItem onSelect={() => void exportSheet('pdf')}> PDF</DropdownMenuItem>
                <DropdownMenuItem onSelect={() => void exportSheet('csv')}> CSV / Spreadsheet</DropdownMenuItem>
              </DropdownMenuContent>
            </DropdownMenu>
          </div>
        }
      >
        {sales.length > 0 ? (
          <p className="text-sm" data-testid="sales-totals">
            {cardTotals} card · {cashTotals} cash · {settlement.totalUnits.toString()} sold
          </p>
        ) : allItems.length === 0 ? (
          <Link className="text-sm text-primary hover:underline" to={`${pagePath('MerchDashboard')}?tourId=${tourId}`}>
            Set up inventory first →
          </Link>
        ) : (
          <p className="text-sm text-muted-foreground">No sales yet</p>
        )}
        {sales.length > 0 ? (
          <button type="button" className="justify-self-start text-sm text-primary hover:underline" onClick={() => setSalesOpen(!salesOpen)}>
            {salesOpen ? 'Hide ' : 'View '}
            {plural(sales.length, 'sale')}
          </button>
        ) : null}
        {salesOpen ? (
          <ul className="grid gap-1" data-testid="sales-list">
            {sales.map((sale) => (
              <li key={sale.id} className="flex items-center gap-2 rounded-md border border-border p-2 text-sm">
                <div className="flex-1">
                  <div className="font-medium">
                    {itemName(sale.item_id) ?? sale.item_name_raw ?? '(unknown item)'}
                    {sale.variant ? ` · ${sale.variant}` : ''}
                  </div>
                  <div className="text-xs text-muted-foreground">
                    {sale.quantity} × {merchMoney(sale.unit_price ?? 0, sale.currency ?? 'GBP')} · {sale.payment_method === 'cash' ? 'Cash' : 'Card'} · {timeOf(sale.sold_at)}
                    {sale.source === 'upload' ? ' · from upload' : ''}
                  </div>
                </div>
                <span>{merchMoney(Decimal.from(sale.unit_price ?? 0).mul(sale.quantity ?? 0), sale.currency ?? 'GBP')}</span>
                <Button variant="ghost" size="icon" aria-label="Delete sale" title="Delete sale (adds qty back to stock)" onClick={() => void deleteSale(sale)}>
                  <Trash2 className="h-4 w-4" />
                </Button>
              </li>
            ))}
          </ul>
        ) : null}
      </Section>

      <Section title="Comps" action={<Button size="sm" variant="outline" onClick={() => setOpen({ kind: 'comp' })}>+ Add comp</Button>}>
        {comps.length === 0 ? <p className="text-sm text-muted-foreground">No comps logged tonight</p> : null}
        {comps.map((comp) => (
          <div key={comp.id} className="flex items-center gap-2 text-sm" data-testid="comp-row">
            <span className="font-medium">×{Math.abs(comp.delta ?? 0)}</span>
            <span className="flex-1">
              {itemName(comp.item_id) ?? 'Unknown item'}
              {comp.variant ? ` · ${comp.variant}` : ''}
              {comp.notes ? <span className="text-muted-foreground"> — {comp.notes}</span> : null}
            </span>
            <Button variant="ghost" size="icon" aria-label="Delete comp" onClick={() => void deleteComp(comp)}>
              <Trash2 className="h-4 w-4" />
            </Button>
          </div>
        ))}
      </Section>

      <Section title="Venue concessions" action={<Button size="sm" variant="outline" onClick={() => setOpen({ kind: 'concession', concession: null })}>+ Add concession</Button>}>
        {concessions.length === 0 ? <p className="text-sm text-muted-foreground">No venue cut tonight</p> : null}
        {concessions.map((c) => (
          <div key={c.id} className="flex items-center gap-2 text-sm">
            <button type="button" className="flex-1 text-left" onClick={() => setOpen({ kind: 'concession', concession: c })}>
              {c.structure === 'percentage'
                ? `${c.percentage}% of gross`
                : c.structure === 'flat'
                  ? `${merchMoney(c.flat_amount ?? 0, c.flat_currency ?? 'GBP')} flat`
                  : `${merchMoney(c.per_item_amount ?? 0, c.per_item_currency ?? 'GBP')} per item`}
              {c.notes ? <div className="text-xs text-muted-foreground">{c.notes}</div> : null}
            </button>
            <Button
              variant="ghost"
              size="icon"
              aria-label="Delete concession"
              onClick={() =>
                void deleteRow('MerchConcession', c.id, { title: 'Delete concession?', message: "This will remove the venue cut from tonight's settlement.", confirmText: 'Delete' }, 'Concession removed', 'Could not delete')
              }
            >
              <Trash2 className="h-4 w-4" />
            </Button>
          </div>
        ))}
      </Section>

      <Section title="Seller fees" action={<Button size="sm" variant="outline" onClick={() => setOpen({ kind: 'fee', fee: null })}>+ Add seller</Button>}>
        {fees.length === 0 ? <p className="text-sm text-muted-foreground">No seller fees tonight</p> : null}
        {fees.map((f) => (
          <div key={f.id} className="flex items-center gap-2 text-sm">
            <button type="button" className="flex-1 text-left" onClick={() => setOpen({ kind: 'fee', fee: f })}>
              <span className="font-medium">{f.seller_name}</span>{' '}
              <span className="text-muted-foreground">
                {[f.flat_amount ? `${merchSymbol(f.flat_currency ?? 'GBP')}${f.flat_amount} flat` : '', f.percentage ? `${f.percentage}% commission` : ''].filter(Boolean).join(' · ')}
              </span>
            </button>
            <Button
              variant="ghost"
              size="icon"
              aria-label="Remove seller"
              onClick={() =>
                void deleteRow('MerchSellerFee', f.id, { title: `Remove ${f.seller_name}?`, message: "This will remove their fee from tonight's settlement.", confirmText: 'Remove' }, 'Seller fee removed', 'Could not delete')
              }
            >
              <Trash2 className="h-4 w-4" />
            </Button>
          </div>
        ))}
      </Section>

      <Section
        title="Cash receipts"
        action={
          <div className="flex gap-2">
            <Button size="sm" variant="outline" onClick={() => setOpen({ kind: 'receipt', type: 'customer_sale' })}>
              + Customer
            </Button>
            <Button size="sm" variant="outline" onClick={() => setOpen({ kind: 'receipt', type: 'seller_payment' })}>
              + Seller payment
            </Button>
          </div>
        }
      >
        {receipts.length === 0 ? <p className="text-sm text-muted-foreground">No cash receipts issued tonight.</p> : null}
        {receipts.map((r) => (
          <div key={r.id} className="flex items-center gap-2 text-sm" data-testid="receipt-row">
            <div className="flex-1">
              <div className="font-medium">
                {r.receipt_type === 'seller_payment' ? 'Seller payment' : 'Customer sale'} · {merchMoney(r.amount ?? 0, r.currency ?? 'GBP')}
              </div>
              <div className="text-xs text-muted-foreground">
                {r.recipient_name || '(no name)'}
                {r.description ? ` · ${r.description}` : ''} · {timeOf(r.issued_at)}
              </div>
            </div>
            <Button variant="ghost" size="icon" aria-label="Re-download PDF" title="Re-download PDF" onClick={() => void reprint(r)}>
              <FileDown className="h-4 w-4" />
            </Button>
            <Button
              variant="ghost"
              size="icon"
              aria-label="Delete receipt"
              onClick={() =>
                void deleteRow(
                  'MerchCashReceipt',
                  r.id,
                  { title: 'Delete receipt?', message: 'This removes the receipt from the tour record. The signatures on the saved PDF are untouched.', confirmText: 'Delete' },
                  'Receipt removed',
                  'Could not delete',
                )
              }
            >
              <Trash2 className="h-4 w-4" />
            </Button>
          </div>
        ))}
      </Section>

      <Section title="Notes" action={savingNotes ? <span className="text-xs text-muted-foreground">Saving…</span> : null}>
        <textarea
          aria-label="Notes"
          rows={4}
          className="w-full rounded-md border border-border bg-surface p-2 text-sm text-foreground"
          placeholder="Anything noteworthy about tonight — stock runs, seller mistakes, promoter admin, cash handovers…"
          value={notes}
          onChange={(e) => setNotes(e.target.value)}
          onBlur={() => void saveNotes()}
        />
      </Section>

      <Section
        title="Stock remaining"
        action={
          <Link className="text-sm text-primary hover:underline" to={`${pagePath('MerchDashboard')}?tourId=${tourId}`}>
            Edit inventory →
          </Link>
        }
      >
        {allItems.length === 0 ? (
          <p className="text-sm text-muted-foreground">
            No merch items set up yet.{' '}
            <Link className="text-primary hover:underline" to={`${pagePath('MerchDashboard')}?tourId=${tourId}`}>
              Add some
            </Link>{' '}
            from the inventory page.
          </p>
        ) : (
          <>
            <p className="text-sm text-muted-foreground">
              {totalStock.onHand} of {totalStock.starting} across {plural(allItems.length, 'item')}
            </p>
            {allItems.map((item) => {
              const t = stockTotals(item, stockRows);
              const low = t.starting > 0 && Math.round((t.onHand / t.starting) * 100) < 20;
              return (
                <div key={item.id} className="flex items-center gap-3 text-sm" data-testid="stock-row">
                  <ItemThumb item={item} />
                  <div className="flex-1">
                    <div className="font-medium">{item.name}</div>
                    <div className="text-xs text-muted-foreground">{variantsText(item)}</div>
                  </div>
                  {t.starting === 0 ? (
                    <span className="text-xs text-muted-foreground">no stock set</span>
                  ) : (
                    <span>
                      <span className={low ? 'font-semibold text-destructive' : ''}>{t.onHand}</span> <span className="text-muted-foreground">of {t.starting}</span>
                    </span>
                  )}
                </div>
              );
            })}
          </>
        )}
      </Section>

      {open?.kind === 'sale' ? <AddSaleDialog dateId={dateId} items={allItems} prices={prices.data ?? []} store={store} onClose={() => setOpen(null)} onSaved={() => void afterSales()} /> : null}
      {open?.kind === 'upload' ? (
        <SalesUploadDialog
          tourId={tourId}
          dateId={dateId}
          userId={me.data?.id ?? null}
          items={allItems}
          existing={sales}
          store={store}
          onClose={() => setOpen(null)}
          onSaved={() => void afterSales()}
        />
      ) : null}
      {open?.kind === 'comp' ? <AddCompDialog dateId={dateId} items={allItems} stock={stockRows} onClose={() => setOpen(null)} onSaved={() => void refresh('comps', 'stock')} /> : null}
      {open?.kind === 'concession' ? <ConcessionDialog dateId={dateId} concession={open.concession} onClose={() => setOpen(null)} onSaved={() => void refresh('concessions')} /> : null}
      {open?.kind === 'fee' ? <SellerFeeDialog dateId={dateId} fee={open.fee} onClose={() => setOpen(null)} onSaved={() => void refresh('fees')} /> : null}
      {open?.kind === 'card' ? <CardProcessorFeeDialog tour={tour} onClose={() => setOpen(null)} onSaved={() => void refresh('tour')} /> : null}
      {open?.kind === 'receipt' ? (
        <CashReceiptDialog type={open.type} tour={tour} date={date} onClose={() => setOpen(null)} onSaved={() => void refresh('receipts')} />
      ) : null}
      {open?.kind === 'push' ? (
        <PushMerchDialog tourId={tourId} date={date} settlement={settlement} receipts={receipts} onClose={() => setOpen(null)} onPushed={() => void refresh('showDate')} />
      ) : null}
      {open?.kind === 'schedule' ? <TodayScheduleDialog tourId={tourId} date={date} onClose={() => setOpen(null)} /> : null}
    </section>
  );
}
