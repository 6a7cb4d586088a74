// Add or edit one income entry: the fee as guaranteed and potential parts in the currency of the deal, the
// deductions (withholding by country, agent commission, buyout), and the rate into the target currency (the
// tour's budget currency when given the tour, else GBP). "Calculate" asks the exchange-rate service for a rate
// it actually knows and previews the converted figures; an entry is never saved without a rate.
import { useEffect, useMemo, useState } from 'react';
import { Button } from '../foundation/ui/button';
import { Input } from '../foundation/ui/input';
import { Label } from '../foundation/ui/label';
import { selectClass, textAreaClass } from '../budget/editors/fieldStyles';
import { Decimal, formatCurrency, toDecimal } from '../budget/money';
import type { IncomeRecord } from '../budget/model/records';
import { storedScenarioId } from '../budget/model/scenarioLines';
import { Core } from '../backend/integrations';
import type { TourRecord } from '../store/entityMap';
import { ANALYSIS_FAILED_MESSAGE, DEAL_NOTES_SCHEMA, analysedFee, dealNotesPrompt, termsFromAnswer } from './dealNotesAnalysis';
import { INCOME_CURRENCIES } from './currencies';
import { exchangeRateService } from './exchangeRates';
import { INCOME_MESSAGES, rateFailureText, computeIncomeNet, incomeAmountAndStatus, incomeNetFields, incomeRate, type IncomeNet } from './incomeNet';
import { INCOME_WHT_COUNTRIES, INCOME_WHT_RATES, withholdingCountryLabel } from './incomeWithholding';
import { failureText } from '../foundation/feedback/providerSetup';
import { toast } from '../foundation/ui/toaster';

export type IncomeSubmission = Partial<IncomeRecord> | { id: string; data: Partial<IncomeRecord> };

interface Props {
  tourId: string;
  tour?: TourRecord | null;
  editingIncome?: IncomeRecord | null;
  onAddIncome(submission: IncomeSubmission): Promise<void> | void;
  onCancel(): void;
  currentScenarioId?: string | null;
}

interface Fields {
  description: string;
  guaranteed: string;
  potential: string;
  dealNotes: string;
  currency: string;
  date: string;
  location: string;
  applyWithholding: boolean;
  country: string;
  withholdingRate: string;
  commissionRate: string;
  buyout: string;
  buyoutCommissioned: boolean;
  finalReceived: string;
  customRate: string;
}

const EMPTY: Fields = {
  description: '',
  guaranteed: '',
  potential: '',
  dealNotes: '',
  currency: 'GBP',
  date: '',
  location: '',
  applyWithholding: false,
  country: '',
  withholdingRate: '0',
  commissionRate: '',
  buyout: '',
  buyoutCommissioned: false,
  finalReceived: '',
  customRate: '',
};

const text = (value: unknown) => (value === null || value === undefined ? '' : String(value));

function fieldsOf(income: IncomeRecord): Fields {
  const hasSplit = toDecimal(income.guaranteed_amount).isPositive() || toDecimal(income.potential_amount).isPositive();
  const potentialOnly = income.income_status === 'potential';
  return {
    description: text(income.description),
    guaranteed: hasSplit ? text(income.guaranteed_amount) : potentialOnly ? '' : text(income.amount),
    potential: hasSplit ? text(income.potential_amount) : potentialOnly ? text(income.amount) : '',
    dealNotes: text(income.deal_notes),
    currency: text(income.currency) || 'GBP',
    date: text(income.date),
    location: text(income.location),
    applyWithholding: toDecimal(income.withholding_tax_rate).isPositive(),
    country: text(income.country),
    withholdingRate: text(income.withholding_tax_rate) || '0',
    commissionRate: text(income.agent_commission_rate),
    buyout: text(income.buyout_amount),
    buyoutCommissioned: Boolean(income.buyout_commissioned),
    finalReceived: text(income.actual_received_gbp),
    customRate: income.exchange_rate_is_custom ? text(income.exchange_rate_to_gbp) : '',
  };
}

interface Preview {
  rate: Decimal;
  custom: boolean;
  net: IncomeNet;
}

export function IncomeForm({ tour, editingIncome, onAddIncome, onCancel, currentScenarioId, tourId }: Props) {
  const target = (tour?.budget_currency as string | null | undefined) || 'GBP';
  const [fields, setFields] = useState<Fields>(() => (editingIncome ? fieldsOf(editingIncome) : EMPTY));
  const [preview, setPreview] = useState<Preview | null>(null);
  const [remembered, setRemembered] = useState<Record<string, number>>(() =>
    editingIncome?.currency && toDecimal(editingIncome.exchange_rate_to_gbp).isPositive() ? { [editingIncome.currency]: editingIncome.exchange_rate_to_gbp as number } : {},
  );
  const [calculating, setCalculating] = useState(false);
  const [saving, setSaving] = useState(false);
  const [analysing, setAnalysing] = useState(false);

  const terms = (rate: Decimal) =>
    computeIncomeNet({
      guaranteed: fields.guaranteed || 0,
      potential: fields.potential || 0,
      withholdingApplied: fields.applyWithholding,
      withholdingRate: fields.withholdingRate || 0,
      commissionRate: fields.commissionRate || 0,
      buyout: fields.buyout || 0,
      buyoutCommissioned: fields.buyoutCommissioned,
      rate,
    });
  const hasAmount = toDecimal(fields.guaranteed || 0).add(toDecimal(fields.potential || 0)).isPositive();

  // Any change of the figures discards the preview; an edited entry's preview follows its amounts.
  const figuresKey = [fields.guaranteed, fields.potential, fields.currency, fields.applyWithholding, fields.withholdingRate, fields.country, fields.commissionRate, fields.buyout, fields.buyoutCommissioned].join('|');
  useEffect(() => {
    setPreview(null);
  }, [figuresKey]);
  const editingRate = editingIncome && fields.currency === editingIncome.currency ? remembered[fields.currency] : undefined;
  useEffect(() => {
    if (!editingIncome || !hasAmount) return;
    const rate = fields.currency === target ? 1 : editingRate;
    if (rate) setPreview({ rate: toDecimal(rate), custom: Boolean(editingIncome.exchange_rate_is_custom), net: terms(toDecimal(rate)) });
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [figuresKey, editingIncome, editingRate]);

  const set = <K extends keyof Fields>(key: K, value: Fields[K]) => setFields((prev) => ({ ...prev, [key]: value }));

  const calculate = async () => {
    setCalculating(true);
    try {
      let rate: Decimal;
      let custom = false;
      if (fields.currency === target) rate = Decimal.from(1);
      else if (toDecimal(fields.customRate || 0).isPositive()) {
        rate = toDecimal(fields.customRate);
        custom = true;
      } else {
        let fetched: number;
        try {
          fetched = await exchangeRateService.getKnownRate(fields.currency, target);
        } catch (error) {
          toast.error(rateFailureText(error));
          return;
        }
        if (!(fetched > 0)) {
          toast.error(INCOME_MESSAGES.invalidRate);
          return;
        }
        rate = Decimal.from(fetched);
        setRemembered((prev) => ({ ...prev, [fields.currency]: fetched }));
      }
      setPreview({ rate, custom, net: terms(rate) });
    } catch {
      toast.error(INCOME_MESSAGES.calculateFailed);
    } finally {
      setCalculating(false);
    }
  };

  const analyse = async () => {
    setAnalysing(true);
    try {
      const prompt = dealNotesPrompt(analysedFee(fields.guaranteed, fields.potential), fields.currency, fields.dealNotes);
      const answer = await Core.InvokeLLM({ prompt, response_json_schema: DEAL_NOTES_SCHEMA });
      const { terms, explanation } = termsFromAnswer(fields, answer);
      setFields((prev) => ({ ...prev, ...terms }));
      if (explanation) toast.info('AI Analysis: ' + explanation);
    } catch (error) {
      console.error('[IncomeForm] Deal notes analysis failed:', error);
      toast.error(failureText(error, ANALYSIS_FAILED_MESSAGE));
    } finally {
      setAnalysing(false);
    }
  };

  const submit = async (event: React.FormEvent) => {
    event.preventDefault();
    if (!hasAmount) {
      toast.warning(INCOME_MESSAGES.noAmount);
      return;
    }
    const choice = incomeRate({
      currency: fields.currency,
      target,
      customRate: fields.customRate,
      previewRate: preview && !preview.custom ? preview.rate : undefined,
      rememberedRate: remembered[fields.currency],
    });
    if (!choice) {
      toast.warning(INCOME_MESSAGES.noRate);
      return;
    }
    const net = terms(choice.rate);
    const record: Partial<IncomeRecord> = {
      tour_id: tourId,
      scenario_id: storedScenarioId(currentScenarioId),
      description: fields.description,
      guaranteed_amount: toDecimal(fields.guaranteed || 0).toNumber(),
      potential_amount: toDecimal(fields.potential || 0).toNumber(),
      ...incomeAmountAndStatus(fields.guaranteed || 0, fields.potential || 0),
      currency: fields.currency,
      date: fields.date,
      location: fields.location,
      country: fields.country,
      exchange_rate_to_gbp: choice.rate.toNumber(),
      exchange_rate_is_custom: choice.custom,
      withholding_tax_rate: fields.applyWithholding ? toDecimal(fields.withholdingRate || 0).toNumber() : 0,
      agent_commission_rate: toDecimal(fields.commissionRate || 0).toNumber(),
      buyout_amount: toDecimal(fields.buyout || 0).toNumber(),
      buyout_commissioned: fields.buyoutCommissioned,
      deal_notes: fields.dealNotes,
      actual_received_gbp: toDecimal(fields.finalReceived || 0).toNumber(),
      ...incomeNetFields(net),
    };
    setSaving(true);
    try {
      if (editingIncome) await onAddIncome({ id: editingIncome.id, data: record });
      else {
        await onAddIncome(record);
        setFields(EMPTY);
        setPreview(null);
      }
    } finally {
      setSaving(false);
    }
  };

  const chooseCountry = (country: string) => {
    setFields((prev) => ({ ...prev, country, withholdingRate: country in INCOME_WHT_RATES ? String(INCOME_WHT_RATES[country]) : prev.withholdingRate }));
  };
  const toggleWithholding = (on: boolean) =>
    setFields((prev) => ({ ...prev, applyWithholding: on, withholdingRate: on ? String(INCOME_WHT_RATES[prev.country] ?? 0) : '0' }));

  const currencyOptions = useMemo(() => INCOME_CURRENCIES.map((c) => ({ value: c.code, label: `${c.symbol} ${c.name}` })), []);

  return (
    <form onSubmit={(e) => void submit(e)} className="space-y-3 rounded-lg border border-border bg-surface p-4" data-testid="income-form">
      <h3 className="text-lg font-semibold">{editingIncome ? 'Edit Income' : 'Add Income'}</h3>
      <Field id="income-description" label="Description *">
        <Input id="income-description" required placeholder="e.g., O2 Arena, Festival Name" value={fields.description} onChange={(e) => set('description', e.target.value)} />
      </Field>
      <div className="grid gap-3 sm:grid-cols-2">
        <Field id="income-guaranteed" label={'✓' + ' Guaranteed Amount'} help="Confirmed fee that will definitely be received">
          <Input id="income-guaranteed" type="number" step="0.01" min="0" value={fields.guaranteed} onChange={(e) => set('guaranteed', e.target.value)} />
        </Field>
        <Field id="income-potential" label={'⏳' + ' Potential Amount'} help="Additional fee that might be received but not yet confirmed">
          <Input id="income-potential" type="number" step="0.01" min="0" value={fields.potential} onChange={(e) => set('potential', e.target.value)} />
        </Field>
      </div>
      <Field id="income-deal-notes" label="Deal Notes">
        <textarea
          id="income-deal-notes"
          className={textAreaClass}
          placeholder="e.g., 15% agent commission, 20% tax withholding in Germany, €500 buyout"
          value={fields.dealNotes}
          onChange={(e) => set('dealNotes', e.target.value)}
        />
        {fields.dealNotes.trim() && hasAmount ? (
          <Button type="button" size="sm" variant="outline" disabled={analysing} onClick={() => void analyse()}>
            {analysing ? 'Analyzing...' : '✨ Analyze with AI'}
          </Button>
        ) : null}
      </Field>
      <div className="grid gap-3 sm:grid-cols-3">
        <Field id="income-currency" label="Currency">
          <select id="income-currency" className={selectClass} value={fields.currency} onChange={(e) => set('currency', e.target.value)}>
            {currencyOptions.map((c) => (
              <option key={c.value} value={c.value}>
                {c.label}
              </option>
            ))}
          </select>
        </Field>
        <Field id="income-date" label="Date *">
          <Input id="income-date" type="date" required value={fields.date} onChange={(e) => set('date', e.target.value)} />
        </Field>
        <Field id="income-location" label="Location / Venue">
          <Input id="income-location" value={fields.location} onChange={(e) => set('location', e.target.value)} />
        </Field>
      </div>
      <label className="flex items-center gap-2 text-sm">
        <input type="checkbox" checked={fields.applyWithholding} onChange={(e) => toggleWithholding(e.target.checked)} />
        Apply tax withholding
      </label>
      {fields.applyWithholding ? (
        <div className="grid gap-3 sm:grid-cols-2">
          <Field id="income-country" label="Country">
            <select id="income-country" className={selectClass} value={fields.country} onChange={(e) => chooseCountry(e.target.value)}>
              <option value="">Select country...</option>
              {INCOME_WHT_COUNTRIES.map((country) => (
                <option key={country} value={country}>
                  {withholdingCountryLabel(country)}
                </option>
              ))}
            </select>
          </Field>
          <Field id="income-wht" label="Withholding Tax Rate (%)">
            <Input id="income-wht" type="number" step="0.1" min="0" value={fields.withholdingRate} onChange={(e) => set('withholdingRate', e.target.value)} />
          </Field>
        </div>
      ) : null}
      <div className="grid gap-3 sm:grid-cols-2">
        <Field id="income-commission" label="Agent Commission (%)">
          <Input id="income-commission" type="number" step="0.1" min="0" value={fields.commissionRate} onChange={(e) => set('commissionRate', e.target.value)} />
        </Field>
        <Field id="income-buyout" label="Buyout Amount">
          <Input id="income-buyout" type="number" step="0.01" min="0" value={fields.buyout} onChange={(e) => set('buyout', e.target.value)} />
        </Field>
      </div>
      <label className="flex items-center gap-2 text-sm">
        <input type="checkbox" checked={fields.buyoutCommissioned} onChange={(e) => set('buyoutCommissioned', e.target.checked)} />
        Buyout is commissioned
      </label>
      <Field id="income-final" label="Final Received Fee (GBP)" help="The actual final amount received after all deductions">
        <Input id="income-final" type="number" step="0.01" min="0" value={fields.finalReceived} onChange={(e) => set('finalReceived', e.target.value)} />
      </Field>
      {preview ? <IncomePreview preview={preview} currency={fields.currency} target={target} /> : null}
      {fields.currency !== target ? (
        <div className="space-y-1 text-sm">
          <Label htmlFor="income-custom-rate">
            Custom exchange rate <span className="text-muted-foreground">(optional — overrides today&apos;s rate)</span>
          </Label>
          <div className="flex items-center gap-2">
            <span className="whitespace-nowrap">1 {fields.currency} =</span>
            <div className="w-36">
              <Input id="income-custom-rate" type="number" step="0.0001" min="0" placeholder="e.g. 0.8520" value={fields.customRate} onChange={(e) => set('customRate', e.target.value)} />
            </div>
            <span>{target}</span>
          </div>
          {fields.customRate ? <p className="text-xs text-muted-foreground">Using custom rate — Calculate will not fetch today&apos;s live rate.</p> : null}
        </div>
      ) : null}
      <div className="flex flex-wrap justify-end gap-2">
        {!preview ? (
          <Button type="button" variant="secondary" disabled={!hasAmount || calculating} onClick={() => void calculate()}>
            {calculating ? 'Calculating...' : 'Calculate'}
          </Button>
        ) : null}
        <Button type="button" variant="outline" onClick={onCancel}>
          Cancel
        </Button>
        <Button type="submit" disabled={saving}>
          {editingIncome ? 'Update Income' : 'Add Income'}
        </Button>
      </div>
    </form>
  );
}

function Field({ id, label, help, children }: { id: string; label: string; help?: string; children: React.ReactNode }) {
  return (
    <div className="space-y-1">
      <Label htmlFor={id}>{label}</Label>
      {children}
      {help ? <p className="text-xs text-muted-foreground">{help}</p> : null}
    </div>
  );
}

const pounds = (value: Decimal) => formatCurrency(value, 'GBP');

function IncomePreview({ preview, currency, target }: { preview: Preview; currency: string; target: string }) {
  const { net } = preview;
  const row = (label: string, value: string) => (
    <div className="flex justify-between gap-4">
      <span className="text-muted-foreground">{label}</span>
      <span className="font-medium tabular-nums">{value}</span>
    </div>
  );
  return (
    <div className="space-y-1 rounded-md border border-border bg-surface-raised p-3 text-sm" data-testid="income-preview">
      {currency !== target ? row('Exchange Rate:', `1 ${currency} = ${preview.rate.toFixed(4)} ${target}${preview.custom ? ' (custom)' : ''}`) : null}
      {net.guaranteedGbp.isPositive() ? (
        <>
          {row('Guaranteed Gross:', pounds(net.guaranteedGbp))}
          {row('Net (after deductions):', pounds(net.guaranteedNetGbp))}
        </>
      ) : null}
      {net.potentialGbp.isPositive() ? (
        <>
          {row('Potential Gross:', pounds(net.potentialGbp))}
          {row('Net (after deductions):', pounds(net.potentialNetGbp))}
        </>
      ) : null}
      {net.withholdingGbp.isPositive() || net.commissionGbp.isPositive() ? (
        <div className="flex justify-between gap-4">
          <span className="text-muted-foreground">Deductions applied:</span>
          <span className="tabular-nums">
            {[net.withholdingGbp.isPositive() ? `Tax: -${pounds(net.withholdingGbp)}` : '', net.commissionGbp.isPositive() ? `Commission: -${pounds(net.commissionGbp)}` : '']
              .filter(Boolean)
              .join(' · ')}
          </span>
        </div>
      ) : null}
      {row('Total Net Income:', pounds(net.netGbp))}
      {net.guaranteedNetGbp.isPositive() && net.potentialNetGbp.isPositive() ? (
        <p className="text-xs text-muted-foreground">
          Breakdown: {`${pounds(net.guaranteedNetGbp)} guaranteed`} + {`${pounds(net.potentialNetGbp)} potential`}
        </p>
      ) : null}
    </div>
  );
}
