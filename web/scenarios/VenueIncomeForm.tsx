// The show-date editor of the tour dialog: venue, date and expected fee with its deal (currency and rate to
// the budget currency, agent commission, withholding tax, buyout), and the list of show dates entered so far
// with each one's net fee in the budget currency.

import { Pencil, Trash2 } from 'lucide-react';
import { useState } from 'react';
import { COUNTRIES, findCountry } from '../app/countries';
import { Button } from '../foundation/ui/button';
import { Input } from '../foundation/ui/input';
import { Label } from '../foundation/ui/label';
import { Decimal, currencySymbol, formatAmount, toDecimal } from '../budget/money';
import { INCOME_CURRENCIES, feeCurrencyLabel } from './currencies';
import { exchangeRateService } from './exchangeRates';
import { type VenueEntry, calculateVenueNet, lacksRate, missingForVenue } from './venueIncome';
import { suggestedWithholdingRate } from './withholdingTax';

export interface VenueIncomeFormProps {
  venues: VenueEntry[];
  onVenuesChange: (venues: VenueEntry[]) => void;
  budgetCurrency?: string;
  lightMode?: boolean;
  /** The rate lookup; the app's exchange-rate service unless a test hands in another. */
  getRate?: (from: string, to: string) => Promise<number>;
}

interface Draft {
  venue_name: string;
  city: string;
  country: string;
  date: string;
  guaranteed: string;
  potential: string;
  currency: string;
  exchange_rate: number;
  subject_to_agent_commission: boolean;
  agent_commission_rate: string;
  subject_to_withholding_tax: boolean;
  withholding_tax_rate: string;
  buyout_amount: string;
  buyout_commissioned: boolean;
  notes: string;
}

function emptyDraft(budgetCurrency: string): Draft {
  return {
    venue_name: '',
    city: '',
    country: '',
    date: '',
    guaranteed: '',
    potential: '',
    currency: budgetCurrency,
    exchange_rate: 1,
    subject_to_agent_commission: false,
    agent_commission_rate: '10',
    subject_to_withholding_tax: false,
    withholding_tax_rate: '',
    buyout_amount: '',
    buyout_commissioned: false,
    notes: '',
  };
}

function draftOf(venue: VenueEntry): Draft {
  const suggested = suggestedWithholdingRate(venue.country);
  return {
    venue_name: venue.venue_name,
    city: venue.city,
    country: venue.country,
    date: venue.date,
    guaranteed: String(venue.guaranteed_amount ?? venue.gross_fee ?? ''),
    potential: String(venue.potential_amount ?? 0),
    currency: venue.currency || 'GBP',
    exchange_rate: toDecimal(venue.exchange_rate, 1).toNumber(),
    subject_to_agent_commission: Boolean(venue.subject_to_agent_commission),
    agent_commission_rate: String(venue.agent_commission_rate ?? '10'),
    subject_to_withholding_tax: Boolean(venue.subject_to_withholding_tax),
    withholding_tax_rate: String(venue.withholding_tax_rate ?? suggested ?? ''),
    buyout_amount: String(venue.buyout_amount ?? ''),
    buyout_commissioned: Boolean(venue.buyout_commissioned),
    notes: venue.notes ?? '',
  };
}

/** The entry a finished draft becomes; `id` is kept for an edited entry. */
export function entryOfDraft(draft: Draft, id: string): VenueEntry {
  const guaranteed = toDecimal(draft.guaranteed);
  const potential = toDecimal(draft.potential);
  return {
    id,
    venue_name: draft.venue_name,
    city: draft.city,
    country: draft.country,
    date: draft.date,
    guaranteed_amount: guaranteed.toNumber(),
    potential_amount: potential.toNumber(),
    gross_fee: guaranteed.toNumber(),
    potential_walkout: guaranteed.add(potential).toNumber(),
    currency: draft.currency,
    exchange_rate: draft.exchange_rate > 0 ? draft.exchange_rate : 0,
    subject_to_agent_commission: draft.subject_to_agent_commission,
    agent_commission_rate: toDecimal(draft.agent_commission_rate).toNumber(),
    subject_to_withholding_tax: draft.subject_to_withholding_tax,
    withholding_tax_rate: toDecimal(draft.withholding_tax_rate).toNumber(),
    buyout_amount: toDecimal(draft.buyout_amount).toNumber(),
    buyout_commissioned: draft.buyout_commissioned,
    notes: draft.notes,
  };
}

const selectClass = 'flex h-10 w-full rounded-lg border border-border bg-input px-3 text-sm text-foreground disabled:opacity-50';
const checkboxClass = 'h-4 w-4 rounded border-border accent-[var(--color-primary,#6366f1)]';

function DraftFields({
  draft,
  onChange,
  budgetCurrency,
  rateLoading,
  rateMissing,
  onCurrency,
  idPrefix,
}: {
  draft: Draft;
  onChange: (change: Partial<Draft>) => void;
  budgetCurrency: string;
  rateLoading: boolean;
  /** No rate could be found for the chosen currency: the user types one. */
  rateMissing: boolean;
  onCurrency: (currency: string) => void;
  idPrefix: string;
}) {
  const id = (name: string) => `${idPrefix}-${name}`;
  const symbol = currencySymbol(draft.currency);
  const suggested = suggestedWithholdingRate(draft.country);

  function chooseCountry(country: string) {
    const rate = suggestedWithholdingRate(country);
    onChange(
      rate !== undefined
        ? { country, subject_to_withholding_tax: true, withholding_tax_rate: String(rate) }
        : { country, subject_to_withholding_tax: false, withholding_tax_rate: '' },
    );
  }

  function toggleWithholding(checked: boolean) {
    if (!checked) onChange({ subject_to_withholding_tax: false, withholding_tax_rate: '' });
    else onChange({ subject_to_withholding_tax: true, withholding_tax_rate: suggested !== undefined ? String(suggested) : draft.withholding_tax_rate });
  }

  return (
    <div className="grid gap-3 sm:grid-cols-2">
      <div className="grid content-start gap-1.5">
        <Label htmlFor={id('name')}>Venue Name</Label>
        <Input id={id('name')} placeholder="O2 Arena" value={draft.venue_name} onChange={(e) => onChange({ venue_name: e.target.value })} />
      </div>
      <div className="grid content-start gap-1.5">
        <Label htmlFor={id('city')}>City</Label>
        <Input id={id('city')} placeholder="London" value={draft.city} onChange={(e) => onChange({ city: e.target.value })} />
      </div>
      <div className="grid content-start gap-1.5">
        <Label htmlFor={id('country')}>Country</Label>
        <select id={id('country')} className={selectClass} value={draft.country} onChange={(e) => chooseCountry(e.target.value)}>
          <option value="">Select country...</option>
          {COUNTRIES.map((country) => (
            <option key={country.code} value={country.code}>
              {country.name}
            </option>
          ))}
        </select>
        {suggested !== undefined && <p className="text-xs text-amber-400 light:text-amber-700">{'⚠️ WHT applies: ' + suggested + '%'}</p>}
      </div>
      <div className="grid content-start gap-1.5">
        <Label htmlFor={id('date')}>Date</Label>
        <Input id={id('date')} type="date" value={draft.date} onChange={(e) => onChange({ date: e.target.value })} />
      </div>
      <div className="grid content-start gap-1.5">
        <Label htmlFor={id('guaranteed')}>{'✓' + ' Guaranteed'}</Label>
        <Input id={id('guaranteed')} type="number" min="0" placeholder="50000" value={draft.guaranteed} onChange={(e) => onChange({ guaranteed: e.target.value })} />
      </div>
      <div className="grid content-start gap-1.5">
        <Label htmlFor={id('potential')}>{'⏳' + ' Potential'}</Label>
        <Input id={id('potential')} type="number" min="0" placeholder="0" value={draft.potential} onChange={(e) => onChange({ potential: e.target.value })} />
      </div>
      <div className="grid content-start gap-1.5">
        <Label htmlFor={id('currency')}>Currency</Label>
        <select id={id('currency')} className={selectClass} value={draft.currency} disabled={rateLoading} onChange={(e) => onCurrency(e.target.value)}>
          {INCOME_CURRENCIES.map((currency) => (
            <option key={currency.code} value={currency.code}>
              {feeCurrencyLabel(currency)}
            </option>
          ))}
        </select>
        {draft.currency !== budgetCurrency && !rateMissing && (
          <p className="text-xs text-muted-foreground">{`Rate: 1 ${draft.currency} = ${Decimal.from(draft.exchange_rate).toFixed(4)} ${budgetCurrency}`}</p>
        )}
        {draft.currency !== budgetCurrency && rateMissing && (
          <div className="grid gap-1" data-testid="venue-rate-missing">
            <p className="text-xs text-amber-400 light:text-amber-700">{`No exchange rate for ${draft.currency} → ${budgetCurrency} is available. Enter it to add this venue.`}</p>
            <Label htmlFor={id('rate')}>{`Rate (1 ${draft.currency} in ${budgetCurrency})`}</Label>
            <Input id={id('rate')} type="number" min="0" step="0.0001" value={draft.exchange_rate > 0 ? String(draft.exchange_rate) : ''} onChange={(e) => onChange({ exchange_rate: Number(e.target.value) || 0 })} />
          </div>
        )}
      </div>
      <div className="grid content-start gap-1.5">
        <Label htmlFor={id('buyout')}>{'Buyout Amount (' + symbol + ')'}</Label>
        <Input id={id('buyout')} type="number" min="0" placeholder="0" value={draft.buyout_amount} onChange={(e) => onChange({ buyout_amount: e.target.value })} />
        {toDecimal(draft.buyout_amount).isPositive() && (
          <label className="flex items-center gap-2 text-sm">
            <input type="checkbox" className={checkboxClass} checked={draft.buyout_commissioned} onChange={(e) => onChange({ buyout_commissioned: e.target.checked })} />
            Agent commission applies to buyout
          </label>
        )}
      </div>
      <div className="grid content-start gap-1.5">
        <label className="flex items-center gap-2 text-sm font-medium">
          <input
            type="checkbox"
            className={checkboxClass}
            checked={draft.subject_to_agent_commission}
            onChange={(e) => onChange({ subject_to_agent_commission: e.target.checked })}
          />
          Subject to agent commission
        </label>
        {draft.subject_to_agent_commission && (
          <div className="flex items-center gap-2">
            <Input
              aria-label="Agent commission rate"
              type="number"
              min="0"
              max="100"
              step="0.1"
              placeholder="15"
              value={draft.agent_commission_rate}
              onChange={(e) => onChange({ agent_commission_rate: e.target.value })}
            />
            <span className="text-sm text-muted-foreground">%</span>
          </div>
        )}
      </div>
      <div className="grid content-start gap-1.5">
        <label className="flex items-center gap-2 text-sm font-medium">
          <input type="checkbox" className={checkboxClass} checked={draft.subject_to_withholding_tax} onChange={(e) => toggleWithholding(e.target.checked)} />
          Subject to WHT
          {suggested !== undefined && <span className="text-xs font-normal text-muted-foreground">(auto-suggested)</span>}
        </label>
        {draft.subject_to_withholding_tax && (
          <div className="flex items-center gap-2">
            <Input
              aria-label="Withholding tax rate"
              type="number"
              min="0"
              max="100"
              step="0.01"
              placeholder="20"
              value={draft.withholding_tax_rate}
              onChange={(e) => onChange({ withholding_tax_rate: e.target.value })}
            />
            <span className="text-sm text-muted-foreground">%</span>
          </div>
        )}
      </div>
      <div className="grid content-start gap-1.5 sm:col-span-2">
        <Label htmlFor={id('notes')}>Notes (Optional)</Label>
        <Input id={id('notes')} placeholder="Additional details..." value={draft.notes} onChange={(e) => onChange({ notes: e.target.value })} />
      </div>
    </div>
  );
}

function VenueSummary({ venue, budgetCurrency, onEdit, onRemove }: { venue: VenueEntry; budgetCurrency: string; onEdit: () => void; onRemove: () => void }) {
  const net = calculateVenueNet(venue, budgetCurrency);
  const unconverted = lacksRate(venue, budgetCurrency);
  const currency = venue.currency || budgetCurrency;
  const symbol = currencySymbol(currency);
  const budgetSymbol = currencySymbol(budgetCurrency);
  const foreign = currency !== budgetCurrency;
  const guaranteed = toDecimal(venue.guaranteed_amount ?? venue.gross_fee);
  const potential = toDecimal(venue.potential_amount);
  const buyout = toDecimal(venue.buyout_amount);
  const countryName = findCountry(venue.country)?.name ?? venue.country;
  const whole = (value: Decimal) => formatAmount(value, { decimals: 0 });
  return (
    <li className="rounded-xl border border-border bg-surface-raised p-3 text-sm" data-testid="venue-entry">
      <div className="flex items-start justify-between gap-2">
        <div className="min-w-0">
          <p className="font-semibold">{venue.venue_name}</p>
          <p className="text-muted-foreground">{[venue.city, countryName].filter(Boolean).join(', ') + ' • ' + venue.date}</p>
        </div>
        <div className="flex shrink-0 gap-1">
          <Button variant="ghost" size="icon" aria-label={'Edit ' + venue.venue_name} onClick={onEdit}>
            <Pencil className="h-4 w-4" />
          </Button>
          <Button variant="ghost" size="icon" aria-label={'Remove ' + venue.venue_name} onClick={onRemove}>
            <Trash2 className="h-4 w-4" />
          </Button>
        </div>
      </div>
      <p className="mt-1">
        {'Gross Fee: ' + symbol + formatAmount(net.grossLocal)}
        {foreign && !unconverted && <span className="text-muted-foreground">{' (≈ ' + budgetSymbol + whole(net.grossBase) + ')'}</span>}
        {unconverted && <span className="text-amber-400 light:text-amber-700">{' (no exchange rate: not converted)'}</span>}
      </p>
      <p className="text-muted-foreground">
        {'✓ Guaranteed ' + symbol + formatAmount(guaranteed)}
        {potential.isPositive() && ' · ' + '⏳ Potential ' + symbol + formatAmount(potential)}
      </p>
      {buyout.isPositive() && (
        <p className="text-muted-foreground">
          {'+ Buyout: ' + symbol + formatAmount(buyout)}
          {foreign && !unconverted && ' (≈ ' + budgetSymbol + whole(net.buyoutBase) + ')'}
        </p>
      )}
      {venue.subject_to_agent_commission && (
        <p className="text-muted-foreground">{'- Agent Comm ' + net.agentCommissionRate.toString() + '% (from gross)' + (unconverted ? '' : ' (' + budgetSymbol + whole(net.agentCommissionBase) + ')')}</p>
      )}
      {venue.subject_to_withholding_tax && <p className="text-muted-foreground">{'- WHT ' + net.whtRate.toString() + '%' + (unconverted ? '' : ' (' + budgetSymbol + whole(net.whtBase) + ')')}</p>}
      {unconverted ? (
        <p className="mt-1 font-semibold text-amber-400 light:text-amber-700">{'Net Fee (' + budgetCurrency + '): not converted — edit the venue to enter a rate'}</p>
      ) : (
        <p className="mt-1 font-semibold text-emerald-400 light:text-emerald-700">{'Net Fee (' + budgetCurrency + '): ' + net.displayNetBase}</p>
      )}
      {venue.notes && <p className="mt-1 text-muted-foreground">{venue.notes}</p>}
    </li>
  );
}

export function VenueIncomeForm({ venues, onVenuesChange, budgetCurrency = 'GBP', getRate = exchangeRateService.getKnownRate }: VenueIncomeFormProps) {
  const [draft, setDraft] = useState<Draft>(() => emptyDraft(budgetCurrency));
  const [editingId, setEditingId] = useState<string | null>(null);
  const [rateLoading, setRateLoading] = useState(false);
  const [rateMissing, setRateMissing] = useState(false);

  const change = (partial: Partial<Draft>) => setDraft((current) => ({ ...current, ...partial }));

  async function chooseCurrency(currency: string) {
    setRateMissing(false);
    if (currency === budgetCurrency) {
      change({ currency, exchange_rate: 1 });
      return;
    }
    change({ currency, exchange_rate: 0 });
    setRateLoading(true);
    try {
      change({ exchange_rate: await getRate(currency, budgetCurrency) });
    } catch (error) {
      // Never 1:1: the fee waits for a rate the user types.
      console.error('[VenueIncomeForm] Failed to fetch exchange rate:', error instanceof Error ? error.message : String(error));
      setRateMissing(true);
    } finally {
      setRateLoading(false);
    }
  }

  const missing = missingForVenue(draft, budgetCurrency);
  const ready = missing.length === 0;

  function save() {
    if (!ready) return;
    if (editingId) onVenuesChange(venues.map((venue) => (venue.id === editingId ? entryOfDraft(draft, editingId) : venue)));
    else onVenuesChange([...venues, entryOfDraft(draft, String(Date.now()))]);
    setEditingId(null);
    setDraft(emptyDraft(budgetCurrency));
  }

  function cancelEdit() {
    setEditingId(null);
    setDraft(emptyDraft(budgetCurrency));
  }

  const form = (idPrefix: string) => (
    <div className="grid gap-3 rounded-xl border border-border p-3">
      <DraftFields draft={draft} onChange={change} budgetCurrency={budgetCurrency} rateLoading={rateLoading} rateMissing={rateMissing || (!rateLoading && lacksRate(draft, budgetCurrency))} onCurrency={(c) => void chooseCurrency(c)} idPrefix={idPrefix} />
      <div className="flex gap-2">
        <Button type="button" size="sm" disabled={!ready} onClick={save}>
          {editingId ? 'Update Venue' : 'Add Venue'}
        </Button>
        {editingId && (
          <Button type="button" size="sm" variant="outline" onClick={cancelEdit}>
            Cancel
          </Button>
        )}
      </div>
      {/* The button is disabled until the venue is complete: say what is still missing. */}
      {!ready ? <p className="text-xs text-muted-foreground">{'Still needed: ' + missing.join(', ') + '.'}</p> : null}
    </div>
  );

  return (
    <section className="grid gap-3" aria-label="Tour Venues & Expected Income">
      <h3 className="text-base font-semibold">Tour Venues &amp; Expected Income</h3>
      {!editingId && form('venue-new')}
      {venues.length > 0 && (
        <ul className="grid gap-2">
          {venues.map((venue) =>
            venue.id === editingId ? (
              <li key={venue.id}>{form('venue-edit')}</li>
            ) : (
              <VenueSummary
                key={venue.id}
                venue={venue}
                budgetCurrency={budgetCurrency}
                onEdit={() => {
                  setEditingId(venue.id);
                  setDraft(draftOf(venue));
                }}
                onRemove={() => onVenuesChange(venues.filter((other) => other.id !== venue.id))}
              />
            ),
          )}
        </ul>
      )}
    </section>
  );
}
