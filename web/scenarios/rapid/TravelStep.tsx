// Step 3: travel days, the stay, the group's travel method with its shared costs, and what each crew member's
// own travel costs (for a splitter van: who the van picks up).
import { Bus, Car, Home, Plane, Plus, Ship, Train, Trash2 } from 'lucide-react';
import { useEffect, useState, type ComponentType } from 'react';
import { Button } from '../../foundation/ui/button';
import { Input } from '../../foundation/ui/input';
import { selectClass } from '../../budget/editors/fieldStyles';
import { formatAmount } from '../../budget/money';
import { FigureLine, OfferField, OfferSection, pounds } from './offerControls';
import { accommodationTotal, offerCosts } from './offerFigures';
import {
  addSharedCost,
  applyCostToAll,
  chooseTravelMethod,
  removeSharedCost,
  setSplitterStart,
  setTravelDaysRequired,
  updateCrewTravel,
  updateSharedCost,
  type OfferState,
} from './offerState';
import { CREW_TRAVEL_METHODS, crewTravelMethodLabel, TRAVEL_METHODS, type CrewTravelMethodId, type TravelMethodId } from './offerTables';

const METHOD_ICONS: Record<TravelMethodId, ComponentType<{ className?: string }>> = {
  none: Home,
  splitter: Car,
  bus: Bus,
  train: Train,
  flights: Plane,
  ferry: Ship,
};

interface Props {
  offer: OfferState;
  onChange(next: OfferState): void;
}

export function TravelStep({ offer, onChange }: Props) {
  const [applied, setApplied] = useState<string | null>(null);
  useEffect(() => {
    if (!applied) return;
    const timer = window.setTimeout(() => setApplied(null), 2000);
    return () => window.clearTimeout(timer);
  }, [applied]);

  const costs = offerCosts(offer);
  const stay = accommodationTotal(offer);
  const set = (field: keyof OfferState) => (value: string) => onChange({ ...offer, [field]: value });
  const splitter = offer.travel_method === 'splitter';

  return (
    <div className="space-y-4">
      <h2 className="text-lg font-semibold">Step 3: Travel Requirements</h2>

      <OfferSection title="Are travel days required?">
        <div className="flex flex-wrap items-end gap-4">
          <div className="flex gap-2" role="group" aria-label="Are travel days required?">
            <Button type="button" size="sm" variant={offer.travel_days_required ? 'primary' : 'outline'} aria-pressed={offer.travel_days_required} onClick={() => onChange(setTravelDaysRequired(offer, true))}>
              Yes
            </Button>
            <Button type="button" size="sm" variant={offer.travel_days_required ? 'outline' : 'primary'} aria-pressed={!offer.travel_days_required} onClick={() => onChange(setTravelDaysRequired(offer, false))}>
              No
            </Button>
          </div>
          {offer.travel_days_required ? (
            <OfferField id="offer-travel-days" label="Number of travel days" className="w-48">
              <Input id="offer-travel-days" type="number" min="0" step="1" value={offer.number_of_travel_days} onChange={(e) => set('number_of_travel_days')(e.target.value)} />
            </OfferField>
          ) : null}
        </div>
      </OfferSection>

      <OfferSection title="Accommodation">
        <div className="grid gap-3 sm:grid-cols-3">
          <OfferField id="offer-rooms" label="Number of Rooms">
            <Input id="offer-rooms" type="number" min="0" step="1" value={offer.accommodation_rooms} onChange={(e) => set('accommodation_rooms')(e.target.value)} />
          </OfferField>
          <OfferField id="offer-room-rate" label="Rate per Room (£)">
            <Input id="offer-room-rate" type="number" min="0" step="0.01" value={offer.accommodation_rate} onChange={(e) => set('accommodation_rate')(e.target.value)} />
          </OfferField>
          <OfferField id="offer-nights" label="Number of Nights">
            <Input id="offer-nights" type="number" min="0" step="1" value={offer.accommodation_nights} onChange={(e) => set('accommodation_nights')(e.target.value)} />
          </OfferField>
        </div>
        {stay.isPositive() ? (
          <FigureLine
            label={`${offer.accommodation_rooms} rooms × £${offer.accommodation_rate} × ${offer.accommodation_nights} nights`}
            value={pounds(stay)}
            strong
            testId="offer-stay-total"
          />
        ) : null}
      </OfferSection>

      <OfferSection title="Travel Method">
        <div className="grid gap-3 sm:grid-cols-3" role="radiogroup" aria-label="Travel Method">
          {TRAVEL_METHODS.map((method) => {
            const Icon = METHOD_ICONS[method.id];
            const chosen = offer.travel_method === method.id;
            return (
              <button
                key={method.id}
                type="button"
                role="radio"
                aria-checked={chosen}
                onClick={() => onChange(chooseTravelMethod(offer, method.id))}
                className={`flex items-start gap-3 rounded-xl border p-3 text-left text-sm transition-colors ${chosen ? 'border-primary bg-primary/10' : 'border-border bg-surface hover:bg-surface-raised'}`}
              >
                <Icon className="mt-0.5 h-5 w-5 shrink-0 text-primary" />
                <span>
                  <span className="block font-medium text-foreground">{method.label}</span>
                  <span className="block text-muted-foreground">{method.description}</span>
                </span>
              </button>
            );
          })}
        </div>
        {splitter ? (
          <OfferField id="offer-van-start" label="Where is the van starting from?" hint="Crew within ~1 hour will be picked up. Others will need separate travel (shown below).">
            <Input id="offer-van-start" placeholder="e.g., London, Manchester" value={offer.splitter_start_location} onChange={(e) => onChange(setSplitterStart(offer, e.target.value))} />
          </OfferField>
        ) : null}
      </OfferSection>

      {offer.travel_method !== 'none' && offer.crew_travel_costs.length ? (
        <OfferSection title="Individual Crew Travel" subtitle="Set travel costs per crew member" testId="offer-crew-travel">
          {offer.crew_travel_costs.map((entry) => (
            <div key={entry.crew_id} className="space-y-2 rounded-lg border border-border bg-surface p-3" data-testid="offer-crew-travel-row">
              <div className="flex flex-wrap items-center gap-2 text-sm">
                <span className="font-medium text-foreground">{entry.crew_name}</span>
                {entry.home_location ? <span className="text-muted-foreground">{entry.home_location}</span> : null}
                {splitter ? (
                  <span className={`rounded-full px-2 py-0.5 text-xs font-medium ${entry.within_pickup_radius ? 'bg-emerald-500/15 text-emerald-400 light:text-emerald-700' : 'bg-amber-500/15 text-amber-400 light:text-amber-700'}`}>
                    {entry.within_pickup_radius ? 'Van Pickup' : 'Needs Own Travel'}
                  </span>
                ) : null}
              </div>
              <div className="grid items-end gap-2 sm:grid-cols-[1fr_1fr_auto]">
                <OfferField id={`crew-method-${entry.crew_id}`} label="Method">
                  <select
                    id={`crew-method-${entry.crew_id}`}
                    className={selectClass}
                    value={entry.travel_method}
                    onChange={(e) => onChange(updateCrewTravel(offer, entry.crew_id, { travel_method: e.target.value as CrewTravelMethodId }))}
                  >
                    {CREW_TRAVEL_METHODS.map((method) => (
                      <option key={method.id} value={method.id}>
                        {method.label}
                      </option>
                    ))}
                  </select>
                </OfferField>
                <OfferField id={`crew-cost-${entry.crew_id}`} label="Cost (£)">
                  <Input
                    id={`crew-cost-${entry.crew_id}`}
                    type="number"
                    min="0"
                    step="0.01"
                    value={entry.travel_cost}
                    onChange={(e) => onChange(updateCrewTravel(offer, entry.crew_id, { travel_cost: e.target.value }))}
                  />
                </OfferField>
                <Button
                  type="button"
                  variant="outline"
                  title={`Apply £${entry.travel_cost} to all crew with ${crewTravelMethodLabel(entry.travel_method)}`}
                  onClick={() => {
                    onChange(applyCostToAll(offer, entry.crew_id));
                    setApplied(entry.crew_id);
                  }}
                >
                  {applied === entry.crew_id ? 'Applied' : 'Apply to All'}
                </Button>
              </div>
              <Input
                aria-label={`Note for ${entry.crew_name}`}
                placeholder="Note (e.g., Off-peak train, taxi from station)"
                value={entry.note}
                onChange={(e) => onChange(updateCrewTravel(offer, entry.crew_id, { note: e.target.value }))}
              />
            </div>
          ))}
          <FigureLine label="Total Individual Crew Travel:" value={pounds(costs.crewTravel)} strong />
        </OfferSection>
      ) : null}

      <OfferSection title="Shared Travel Costs" subtitle="Costs shared by the group (transfers, vehicle hire, etc.)" testId="offer-shared-costs">
        {offer.travel_costs.map((cost, index) => (
          <div key={cost.id} className="flex items-center gap-2">
            <Input aria-label={`Shared cost ${index + 1} description`} placeholder="Description" value={cost.description} onChange={(e) => onChange(updateSharedCost(offer, cost.id, { description: e.target.value }))} />
            <span className="text-sm text-muted-foreground">£</span>
            <div className="w-32 shrink-0">
              <Input
                aria-label={`Shared cost ${index + 1} amount`}
                type="number"
                min="0"
                step="0.01"
                value={cost.amount}
                onChange={(e) => onChange(updateSharedCost(offer, cost.id, { amount: e.target.value }))}
              />
            </div>
            <Button type="button" size="icon" variant="ghost" aria-label={`Remove ${cost.description || 'cost'}`} onClick={() => onChange(removeSharedCost(offer, cost.id))}>
              <Trash2 className="h-4 w-4" />
            </Button>
          </div>
        ))}
        <Button type="button" size="sm" variant="outline" onClick={() => onChange(addSharedCost(offer))}>
          <Plus className="h-4 w-4" /> Add Cost
        </Button>
        <div className="space-y-1 border-t border-border pt-3">
          <FigureLine label="Individual Crew Travel:" value={'£' + formatAmount(costs.crewTravel)} />
          <FigureLine label="Shared Travel Costs:" value={'£' + formatAmount(costs.sharedTravel)} />
          <FigureLine label="Total All Travel Costs:" value={pounds(costs.totalTravel)} strong testId="offer-travel-total" />
        </div>
      </OfferSection>
    </div>
  );
}
