// Step 5: the offer at a glance, saved as a quick budget and, once saved, turned into a tour.
import { CheckCircle2, Loader2 } from 'lucide-react';
import { Link } from 'react-router';
import { Button } from '../../foundation/ui/button';
import { formatDateSafe } from '../../foundation/dateUtils';
import { pagePath } from '../../app/navigation/pagePath';
import { formatAmount, type Decimal } from '../../budget/money';
import { FigureLine, pounds } from './offerControls';
import { crewWithTravelCost, type OfferFigures } from './offerFigures';
import type { OfferState } from './offerState';
import { travelMethodLabel } from './offerTables';

export type SummaryProgress =
  | { stage: 'unsaved' }
  | { stage: 'saving' }
  | { stage: 'saved' }
  | { stage: 'converting' }
  | { stage: 'converted'; tourId: string };

interface Props {
  offer: OfferState;
  figures: OfferFigures;
  progress: SummaryProgress;
  onSave(): void;
  onConvert(): void;
  onStartNew(): void;
}

function BreakdownLine({ label, value }: { label: string; value: Decimal }) {
  return value.isZero() || value.isNegative() ? null : <FigureLine label={label} value={'£' + formatAmount(value)} />;
}

export function SummaryStep({ offer, figures, progress, onSave, onConvert, onStartNew }: Props) {
  const profit = !figures.estimatedProfit.isNegative();
  const foreign = offer.offer_currency !== 'GBP';
  const place = [offer.venue_name, offer.venue_city, offer.venue_country].filter((part) => part.trim()).join(' • ');
  const travellers = crewWithTravelCost(offer);
  return (
    <div className="space-y-4" data-testid="offer-summary">
      <div>
        <h2 className="text-lg font-semibold">Rapid Budget Summary</h2>
        <p className="text-sm text-muted-foreground">Estimated profit/loss calculation</p>
      </div>
      <div className="space-y-1 rounded-xl border border-border bg-surface-raised p-4 text-sm">
        <p className="text-base font-semibold text-foreground">{place}</p>
        <p className="text-muted-foreground">{offer.artist_name}</p>
        <p className="text-muted-foreground">{formatDateSafe(offer.show_date, 'EEE, d MMM yyyy')}</p>
        <p className="text-muted-foreground">
          {offer.crew_data.length} crew · {travelMethodLabel(offer.travel_method)}
        </p>
      </div>
      <div className="grid gap-3 sm:grid-cols-3">
        <Tile label="Net Income" value={pounds(figures.netIncomeGbp)} />
        <Tile label="Total Expenses" value={pounds(figures.totalExpenses)} />
        <Tile label={`Estimated ${profit ? 'Profit' : 'Loss'}`} value={pounds(figures.estimatedProfit.abs())} tone={profit ? 'good' : 'bad'} testId="offer-summary-result" />
      </div>
      <div className="space-y-1 rounded-xl border border-border bg-surface p-4">
        <p className="text-xs font-semibold tracking-wide text-muted-foreground">BREAKDOWN</p>
        {figures.offer.isPositive() ? <FigureLine label={`Offer (${offer.offer_currency})`} value={`${offer.offer_currency} ${formatAmount(figures.offer)}`} /> : null}
        {foreign ? <BreakdownLine label="Converted to GBP" value={figures.offerGbp} /> : null}
        <BreakdownLine label={`Withholding Tax (${offer.withholding_tax_rate}%)`} value={figures.withholdingGbp} />
        <BreakdownLine label={`Agent Commission (${offer.agent_commission_rate}%)`} value={figures.commissionGbp} />
        <BreakdownLine label="Crew Costs" value={figures.totalCrew} />
        <BreakdownLine label={`Accommodation (${offer.accommodation_rooms} rooms × ${offer.accommodation_nights} nights)`} value={figures.totalAccommodation} />
        <BreakdownLine label={`Budget Contingency (${offer.budget_contingency}%)`} value={figures.contingencyAmount} />
        <BreakdownLine label={`Crew Travel (${travellers} people)`} value={figures.crewTravel} />
        <BreakdownLine label="Shared Travel" value={figures.sharedTravel} />
      </div>
      <div className="flex flex-wrap items-center gap-3">
        {progress.stage === 'unsaved' || progress.stage === 'saving' ? (
          <Button type="button" onClick={onSave} disabled={progress.stage === 'saving'}>
            {progress.stage === 'saving' ? <Loader2 className="h-4 w-4 animate-spin" /> : null}
            {progress.stage === 'saving' ? 'Saving...' : 'Save Budget'}
          </Button>
        ) : null}
        {progress.stage === 'saved' || progress.stage === 'converting' ? (
          <>
            <span className="inline-flex items-center gap-1 text-sm text-emerald-400 light:text-emerald-700">
              <CheckCircle2 className="h-4 w-4" /> Budget saved!
            </span>
            <Button type="button" onClick={onConvert} disabled={progress.stage === 'converting'}>
              {progress.stage === 'converting' ? <Loader2 className="h-4 w-4 animate-spin" /> : null}
              {progress.stage === 'converting' ? 'Creating Tour...' : 'Convert to Standard Tour'}
            </Button>
          </>
        ) : null}
        {progress.stage === 'converted' ? (
          <>
            <Button asChild>
              <Link to={`${pagePath('TourDetail')}?id=${encodeURIComponent(progress.tourId)}`}>View Created Tour</Link>
            </Button>
            <Button type="button" variant="outline" onClick={onStartNew}>
              Start New Budget
            </Button>
          </>
        ) : null}
      </div>
    </div>
  );
}

function Tile({ label, value, tone, testId }: { label: string; value: string; tone?: 'good' | 'bad'; testId?: string }) {
  const toneClass = tone === 'good' ? 'text-emerald-400 light:text-emerald-600' : tone === 'bad' ? 'text-red-400 light:text-red-600' : 'text-foreground';
  return (
    <div className="rounded-xl border border-border bg-surface p-4">
      <p className="text-sm text-muted-foreground">{label}</p>
      <p className={`text-2xl font-bold tabular-nums ${toneClass}`} data-testid={testId}>
        {value}
      </p>
    </div>
  );
}
