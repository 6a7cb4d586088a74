// The receipt gallery of one tour ("/shared-receipts?tourId=…"): receipts in category folders, viewed full
// size, selected and downloaded (through the save dialog on the desktop, as downloads in a browser).
import { ArrowLeft, Check, FileText, Folder } from 'lucide-react';
import { useEffect, useState } from 'react';
import { Link, useSearchParams } from 'react-router';
import { formatDateSafe } from '../../foundation/dateUtils';
import { pagePath } from '../../app/navigation/pagePath';
import { Button } from '../../foundation/ui/button';
import { Card, CardContent } from '../../foundation/ui/card';
import { SpinnerScreen } from '../../foundation/ui/spinner';
import { toast } from '../../foundation/ui/toaster';
import type { ExpenseRecord } from '../../budget/model/records';
import { downloadFromUrl } from '../../documents/exports';
import { useTour } from '../../tours/detail/tourData';
import { useExpenses } from '../dashboard/roadQueries';
import { expenseDay } from '../expenses/expenseLog';
import { ReceiptViewer } from '../receipts/ReceiptViewer';
import { galleryFileName, isPdfAddress, isShowableAddress } from '../receipts/receiptFiles';
import { VIEW_SECONDS, receiptLink } from '../receipts/receiptLinks';
import { paidText, receiptCount, receiptGroups } from './receiptGroups';

const pause = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

function Thumbnail({ address }: { address: string }) {
  const [link, setLink] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    if (!isPdfAddress(address)) void receiptLink(address, VIEW_SECONDS).then((signed) => live && setLink(signed));
    return () => {
      live = false;
    };
  }, [address]);
  if (isPdfAddress(address) || !link) return <FileText className="h-12 w-12 text-muted-foreground" aria-hidden="true" />;
  return <img src={link} alt="" className="h-full w-full object-cover" />;
}

export default function SharedReceipts() {
  const [params] = useSearchParams();
  const tourId = params.get('tourId') ?? '';
  if (!tourId) {
    return (
      <section className="flex flex-col items-center gap-3 py-20 text-center">
        <h1 className="text-xl font-semibold text-foreground">Tour ID required</h1>
      </section>
    );
  }
  return <Gallery tourId={tourId} />;
}

function Gallery({ tourId }: { tourId: string }) {
  const tour = useTour(tourId);
  const expenses = useExpenses(tourId);
  const [open, setOpen] = useState<string | null>(null);
  const [selected, setSelected] = useState<Set<string>>(new Set());
  const [viewing, setViewing] = useState<ExpenseRecord | null>(null);
  if (tour.isPending || expenses.isPending) return <SpinnerScreen text="Loading..." />;

  const groups = receiptGroups(expenses.data ?? []);
  const total = groups.reduce((count, group) => count + group.receipts.length, 0);
  const group = groups.find((g) => g.key === open) ?? null;
  const toggle = (id: string) => setSelected((now) => {
    const next = new Set(now);
    if (!next.delete(id)) next.add(id);
    return next;
  });

  const downloadSelected = async () => {
    const chosen = (group?.receipts ?? []).filter((e) => selected.has(e.id));
    if (!chosen.length) {
      toast.error('Please select receipts to download');
      return;
    }
    for (const [index, expense] of chosen.entries()) {
      if (index > 0) await pause(500);
      const link = await receiptLink(expense.receipt_url as string, VIEW_SECONDS);
      const saved = link ? await downloadFromUrl(link, galleryFileName(expense)) : false;
      if (!saved && link && isShowableAddress(link)) window.open(link, '_blank', 'noopener');
    }
  };

  return (
    <div className="mx-auto max-w-6xl px-4 py-8">
      <header className="mb-6 flex items-center gap-4">
        <Button asChild variant="ghost" size="sm">
          <Link to={`${pagePath('OnTheRoadDashboard')}?tourId=${encodeURIComponent(tourId)}`}>
            <ArrowLeft className="h-4 w-4" /> Back
          </Link>
        </Button>
        <div>
          <h1 className="text-2xl font-bold text-foreground">{(tour.data?.name || 'Tour') + ' Receipts'}</h1>
          <p className="text-sm text-muted-foreground">{total + ' Receipts Available'}</p>
        </div>
      </header>
      {total === 0 && <p className="py-16 text-center text-muted-foreground">No receipts uploaded yet</p>}
      {!group && (
        <div className="grid gap-4 sm:grid-cols-2 lg:grid-cols-3">
          {groups.map((g) => (
            <button key={g.key} type="button" className="text-left" onClick={() => setOpen(g.key)}>
              <Card className="h-full p-5 hover:border-primary">
                <Folder className="mb-3 h-8 w-8 text-primary" aria-hidden="true" />
                <p className="font-semibold text-foreground">{g.label}</p>
                <p className="text-sm text-muted-foreground">{receiptCount(g.receipts.length)}</p>
                <p className="mt-2 text-sm font-medium text-foreground">{g.sums.join(' · ')}</p>
              </Card>
            </button>
          ))}
        </div>
      )}
      {group && (
        <>
          <div className="mb-4 flex flex-wrap items-center gap-2">
            <Button variant="ghost" size="sm" onClick={() => (setOpen(null), setSelected(new Set()))}>
              ← Back to categories
            </Button>
            <Button
              variant="secondary"
              size="sm"
              onClick={() => setSelected(group.receipts.every((e) => selected.has(e.id)) ? new Set() : new Set(group.receipts.map((e) => e.id)))}
            >
              {group.receipts.every((e) => selected.has(e.id)) ? 'Deselect All' : 'Select All'}
            </Button>
            <h2 className="text-lg font-semibold text-foreground">{`${group.label} (${group.receipts.length})`}</h2>
            <Button size="sm" className="ml-auto" disabled={selected.size === 0} onClick={() => void downloadSelected()}>
              Download Selected ({selected.size})
            </Button>
          </div>
          <div className="grid gap-4 sm:grid-cols-2 lg:grid-cols-4">
            {group.receipts.map((expense) => (
              <Card key={expense.id} className={`cursor-pointer overflow-hidden ${selected.has(expense.id) ? 'ring-2 ring-primary' : ''}`} onClick={() => toggle(expense.id)}>
                <div className="group relative flex h-40 items-center justify-center bg-surface-raised">
                  <Thumbnail address={expense.receipt_url as string} />
                  <span className={`absolute left-2 top-2 flex h-5 w-5 items-center justify-center rounded border border-border ${selected.has(expense.id) ? 'bg-primary text-primary-foreground' : 'bg-surface'}`}>
                    {selected.has(expense.id) && <Check className="h-3 w-3" />}
                  </span>
                  <Button
                    size="sm"
                    variant="secondary"
                    className="absolute bottom-2 right-2 opacity-0 group-hover:opacity-100 focus:opacity-100"
                    onClick={(event) => (event.stopPropagation(), setViewing(expense))}
                  >
                    View Full Size
                  </Button>
                </div>
                <CardContent className="p-3">
                  <p className="truncate font-medium text-foreground">{expense.name || expense.description}</p>
                  <p className="truncate text-sm text-muted-foreground">{expense.description}</p>
                  <p className="text-xs text-muted-foreground">{formatDateSafe(expenseDay(expense))}</p>
                  <p className="mt-1 font-semibold text-foreground">{paidText(expense)}</p>
                </CardContent>
              </Card>
            ))}
          </div>
        </>
      )}
      {viewing?.receipt_url && <ReceiptViewer address={viewing.receipt_url} onClose={() => setViewing(null)} />}
    </div>
  );
}
