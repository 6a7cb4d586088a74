// Step 4: the offer priced. The rate is looked up when the step opens; without a usable rate the step says so
// and offers a retry. The contingency is priced again from the same rate.
import { AlertTriangle, Loader2, RefreshCw } from 'lucide-react';
import { Button } from '../../foundation/ui/button';
import { formatAmount } from '../../budget/money';
import { FigureLine, OfferSection, pounds } from './offerControls';
import { offerFigures } from './offerFigures';
import { CONTINGENCY_CHOICES, type OfferState } from './offerState';
import { crewTravelMethodLabel } from './offerTables';
import type { OfferRateLookup } from './useOfferRate';

interface Props {
  offer: OfferState;
  onChange(next: OfferState): void;
  rate: OfferRateLookup;
  onRetry(): void;
}

export function ReviewStep({ offer, onChange, rate, onRetry }: Props) {
  if (rate.status === 'loading' || rate.status === 'idle') {
    return (
      <div className="flex flex-col items-center gap-2 py-16 text-center" data-testid="offer-calculating">
        <Loader2 className="h-8 w-8 animate-spin text-primary" />
        <p className="font-medium">Calculating costs...</p>
        <p className="text-sm text-muted-foreground">Fetching exchange rates and computing totals</p>
      </div>
    );
  }
  if (rate.status !== 'ready') {
    return (
      <div className="flex flex-col items-center gap-3 py-12 text-center" role="alert" data-testid="offer-rate-failed">
        <AlertTriangle className="h-8 w-8 text-amber-400 light:text-amber-600" />
        <p className="max-w-md text-sm">{rate.message}</p>
        <Button type="button" variant="outline" onClick={onRetry}>
          <RefreshCw className="h-4 w-4" /> Retry
        </Button>
      </div>
    );
  }

  const figures = offerFigures(offer, rate.rate);
  const foreign = offer.offer_currency !== 'GBP';
  const profit = !figures.estimatedProfit.isNegative();
  const travelled = offer.crew_travel_costs.filter((entry) => entry.travel_cost && Number(entry.travel_cost) > 0);
  return (
    <div className="space-y-4">
      <h2 className="text-lg font-semibold">Step 4: Review Costs &amp; Deductions</h2>
      <OfferSection title="Income Breakdown" testId="offer-income-breakdown">
        <FigureLine
          label="Offer Amount:"
          value={
            <>
              {offer.offer_currency} {formatAmount(figures.offer)}
              {foreign ? <span className="ml-1 text-muted-foreground">{`(£${formatAmount(figures.offerGbp)} @ ${figures.rate.toFixed(4)})`}</span> : null}
            </>
          }
        />
        {figures.buyoutGbp.isPositive() ? <FigureLine label="Buyout:" value={'+£' + formatAmount(figures.buyoutGbp)} /> : null}
        <FigureLine label={`Withholding Tax (${offer.withholding_tax_rate || 0}%):`} value={'-£' + formatAmount(figures.withholdingGbp)} />
        <FigureLine label={`Agent Commission (${offer.agent_commission_rate || 0}%):`} value={'-£' + formatAmount(figures.commissionGbp)} />
        <FigureLine label="Net Income:" value={pounds(figures.netIncomeGbp)} strong testId="offer-net-income" />
      </OfferSection>

      <OfferSection title="Crew Costs" testId="offer-crew-costs">
        {figures.crew.map((cost) => (
          <div key={cost.member.id} className="space-y-0.5 text-sm" data-testid="offer-crew-cost">
            <FigureLine label={`${cost.member.crew_name}${cost.member.role ? ` (${cost.member.role})` : ''}`} value={pounds(cost.totalCost)} />
            <p className="text-xs text-muted-foreground">{`Show: ${pounds(cost.showCost)} | Travel: ${pounds(cost.travelCost)} | PD: ${pounds(cost.perDiemCost)}`}</p>
          </div>
        ))}
        <FigureLine label="Total Crew Costs:" value={pounds(figures.totalCrew)} strong testId="offer-crew-total" />
      </OfferSection>

      <OfferSection title="Accommodation">
        <FigureLine label={`${offer.accommodation_rooms} rooms × £${offer.accommodation_rate} × ${offer.accommodation_nights} nights`} value={pounds(figures.totalAccommodation)} strong />
      </OfferSection>

      <OfferSection title="Travel Costs">
        {travelled.map((entry) => (
          <FigureLine
            key={entry.crew_id}
            label={`${entry.crew_name} (${crewTravelMethodLabel(entry.travel_method)})${entry.note.trim() ? ' - ' + entry.note.trim() : ''}`}
            value={'£' + formatAmount(entry.travel_cost)}
          />
        ))}
        {offer.travel_costs.map((cost) => (
          <FigureLine key={cost.id} label={cost.description || 'Shared cost'} value={'£' + formatAmount(cost.amount || 0)} />
        ))}
        <FigureLine label="Total Travel Costs:" value={pounds(figures.totalTravel)} strong />
      </OfferSection>

      <OfferSection title="Budget Contingency" subtitle="Add a contingency percentage to the total budget">
        <div className="flex flex-wrap gap-2" role="radiogroup" aria-label="Budget Contingency">
          {CONTINGENCY_CHOICES.map((percent) => (
            <Button
              key={percent}
              type="button"
              size="sm"
              role="radio"
              aria-checked={offer.budget_contingency === percent}
              variant={offer.budget_contingency === percent ? 'primary' : 'outline'}
              onClick={() => onChange({ ...offer, budget_contingency: percent })}
            >
              {percent}%
            </Button>
          ))}
        </div>
      </OfferSection>

      <section className="space-y-2 rounded-xl border-2 border-primary/40 bg-surface p-4" data-testid="offer-result">
        <FigureLine label="Net Income:" value={pounds(figures.netIncomeGbp)} />
        <FigureLine label="Expenses (before contingency):" value={'-£' + formatAmount(figures.beforeContingency)} />
        {figures.contingencyAmount.isPositive() ? <FigureLine label={`Contingency (${offer.budget_contingency}%)`} value={'-£' + formatAmount(figures.contingencyAmount)} /> : null}
        <div className="border-t border-border pt-2">
          <FigureLine label={`Estimated ${profit ? 'Profit' : 'Loss'}:`} value={pounds(figures.estimatedProfit.abs())} strong tone={profit ? 'good' : 'bad'} testId="offer-estimated" />
        </div>
      </section>
    </div>
  );
}
