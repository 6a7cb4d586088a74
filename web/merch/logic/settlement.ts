// The settlement of merch sales: gross per currency, then the card processor's share of card sales, the
// venue's cuts and the sellers' fees, each taken from gross, and what is left per currency. Exact decimals,
// never rounded here.
import { Decimal, parseDecimal, type DecimalInput } from '../../budget/money';
import { inMerchOrder } from './currencies';

export interface SettlementSale {
  currency?: string | null;
  quantity?: DecimalInput | null;
  unit_price?: DecimalInput | null;
  payment_method?: string | null;
}

export interface SettlementConcession {
  structure?: string | null;
  percentage?: DecimalInput | null;
  flat_amount?: DecimalInput | null;
  flat_currency?: string | null;
  per_item_amount?: DecimalInput | null;
  per_item_currency?: string | null;
}

export interface SettlementFee {
  seller_name?: string | null;
  flat_amount?: DecimalInput | null;
  flat_currency?: string | null;
  percentage?: DecimalInput | null;
}

export interface CardProcessor {
  name: string;
  percentage: DecimalInput;
}

export interface SettlementLine {
  label: string;
  amount: Decimal;
  currency: string;
}

export type ByCurrency = Map<string, Decimal>;

export interface Settlement {
  grossByCurrency: ByCurrency;
  cardGrossByCurrency: ByCurrency;
  processorLines: SettlementLine[];
  processorDeductionsByCurrency: ByCurrency;
  concessionLines: SettlementLine[];
  concessionDeductionsByCurrency: ByCurrency;
  feeLines: SettlementLine[];
  feeDeductionsByCurrency: ByCurrency;
  netByCurrency: ByCurrency;
  totalUnits: Decimal;
}

const number = (value: DecimalInput | null | undefined): Decimal => parseDecimal(value) ?? Decimal.ZERO;

function addTo(map: ByCurrency, currency: string, amount: Decimal): void {
  map.set(currency, (map.get(currency) ?? Decimal.ZERO).add(amount));
}

/** The same amounts with the currencies in the editors' order, whatever order the sales came in. */
function ordered(map: ByCurrency): ByCurrency {
  return new Map(inMerchOrder(map.keys()).map((currency) => [currency, map.get(currency) as Decimal]));
}

/** The card-processor input of a tour: present only with a percentage that is set and not 0. */
export function tourCardProcessor(tour: {
  card_processor_name?: string | null;
  card_processor_fee_percentage?: DecimalInput | null;
} | null | undefined): CardProcessor | null {
  const pct = parseDecimal(tour?.card_processor_fee_percentage ?? null);
  if (!pct || pct.isZero()) return null;
  return { name: tour?.card_processor_name || 'Card processor', percentage: pct };
}

/** A percent value as it was entered: 10 → "10", 12.5 → "12.5". */
const pctText = (pct: Decimal) => pct.toString();

export function calcSettlement(
  sales: readonly SettlementSale[],
  concessions: readonly SettlementConcession[],
  fees: readonly SettlementFee[],
  processor: CardProcessor | null,
): Settlement {
  const saleGross: ByCurrency = new Map();
  const saleCard: ByCurrency = new Map();
  let totalUnits = Decimal.ZERO;
  for (const sale of sales) {
    const currency = sale.currency || 'GBP';
    const quantity = number(sale.quantity);
    const amount = number(sale.unit_price).mul(quantity);
    addTo(saleGross, currency, amount);
    if (sale.payment_method !== 'cash') addTo(saleCard, currency, amount);
    totalUnits = totalUnits.add(quantity);
  }
  const gross = ordered(saleGross);
  const card = ordered(saleCard);

  const processorLines: SettlementLine[] = [];
  const processorBy: ByCurrency = new Map();
  const processorPct = processor ? parseDecimal(processor.percentage) : null;
  if (processor && processorPct?.isPositive()) {
    for (const [currency, cardGross] of card) {
      const cut = cardGross.percent(processorPct);
      if (!cut.isPositive()) continue;
      processorLines.push({ label: `${processor.name} (${pctText(processorPct)}% of ${currency} card sales)`, amount: cut, currency });
      addTo(processorBy, currency, cut);
    }
  }

  const concessionLines: SettlementLine[] = [];
  const concessionBy: ByCurrency = new Map();
  const addConcession = (label: string, amount: Decimal, currency: string) => {
    concessionLines.push({ label, amount, currency });
    addTo(concessionBy, currency, amount);
  };
  for (const concession of concessions) {
    if (concession.structure === 'percentage') {
      const pct = number(concession.percentage);
      if (pct.isZero()) continue;
      for (const [currency, total] of gross) {
        const cut = total.percent(pct);
        if (cut.isPositive()) addConcession(`Venue cut (${pctText(pct)}% of ${currency} gross)`, cut, currency);
      }
    } else if (concession.structure === 'flat') {
      const amount = number(concession.flat_amount);
      if (!amount.isZero()) addConcession('Venue cut (flat)', amount, concession.flat_currency || 'GBP');
    } else if (concession.structure === 'per_item') {
      const amount = number(concession.per_item_amount);
      if (!amount.isZero()) {
        addConcession(`Venue cut (per item × ${totalUnits.toString()})`, amount.mul(totalUnits), concession.per_item_currency || 'GBP');
      }
    }
  }

  const feeLines: SettlementLine[] = [];
  const feeBy: ByCurrency = new Map();
  for (const fee of fees) {
    const name = fee.seller_name || 'Seller';
    const flat = number(fee.flat_amount);
    if (!flat.isZero()) {
      const currency = fee.flat_currency || 'GBP';
      feeLines.push({ label: `${name} (flat)`, amount: flat, currency });
      addTo(feeBy, currency, flat);
    }
    const pct = number(fee.percentage);
    if (pct.isZero()) continue;
    for (const [currency, total] of gross) {
      const cut = total.percent(pct);
      if (!cut.isPositive()) continue;
      feeLines.push({ label: `${name} (${pctText(pct)}% of ${currency} gross)`, amount: cut, currency });
      addTo(feeBy, currency, cut);
    }
  }

  const net: ByCurrency = new Map();
  const zero = Decimal.ZERO;
  for (const currency of inMerchOrder([...gross.keys(), ...concessionBy.keys(), ...feeBy.keys(), ...processorBy.keys()])) {
    net.set(
      currency,
      (gross.get(currency) ?? zero)
        .sub(concessionBy.get(currency) ?? zero)
        .sub(feeBy.get(currency) ?? zero)
        .sub(processorBy.get(currency) ?? zero),
    );
  }

  return {
    grossByCurrency: gross,
    cardGrossByCurrency: card,
    processorLines,
    processorDeductionsByCurrency: ordered(processorBy),
    concessionLines,
    concessionDeductionsByCurrency: ordered(concessionBy),
    feeLines,
    feeDeductionsByCurrency: ordered(feeBy),
    netByCurrency: net,
    totalUnits,
  };
}

/** Concession + fees + processor of one currency. */
export function deductionsOf(settlement: Settlement, currency: string): Decimal {
  const zero = Decimal.ZERO;
  return (settlement.concessionDeductionsByCurrency.get(currency) ?? zero)
    .add(settlement.feeDeductionsByCurrency.get(currency) ?? zero)
    .add(settlement.processorDeductionsByCurrency.get(currency) ?? zero);
}
