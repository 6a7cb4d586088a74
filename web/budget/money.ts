// Exact decimal arithmetic for every figure of money in the front end.
//
// A `Decimal` is an integer count of units of 10^-scale (a bigint), so sums, differences and products are
// exact and never drift the way binary floats do (0.1 + 0.2 is 0.3 here). Only division and rounding lose
// digits, and both take the rounding rule explicitly. Figures are rounded once, where they are stored or
// shown: `roundCents` (to the cent, half away from zero) unless a screen names another rule.
//
//   const gross = Decimal.from('10000').mul('0.85');           // 8500.00 exactly
//   const net = gross.sub(gross.percent(10)).add('425');       // 8075.00
//   formatCurrency(net, 'GBP');                                // "£8,075.00"
//   net.toNumber();                                            // 8075, for a numeric field of a record

export type RoundingMode =
  /** 2.5 → 3, −2.5 → −3: the rule for money shown or stored. */
  | 'halfAwayFromZero'
  /** 2.5 → 2, 3.5 → 4 (banker's rounding). */
  | 'halfEven'
  /** Drops the digits: 2.9 → 2, −2.9 → −2. */
  | 'towardZero'
  /** Toward −∞. */
  | 'floor'
  /** Toward +∞. */
  | 'ceil';

/** Anything a figure may arrive as: typed text, a record's number, or a decimal already. */
export type DecimalInput = Decimal | string | number | bigint;

/**
 * Decimals every quotient of a money figure carries before it is rounded where it is stored or shown
 * (per-night and per-day shares, VAT inside a price, fuel from miles): far below a cent, so one rounding at
 * the end decides the figure.
 */
export const QUOTIENT_SCALE = 12;

const DECIMAL_TEXT = /^([+-])?(\d*)(?:\.(\d*))?(?:e([+-]?\d+))?$/i;
// Exponents this large only come from garbage input; refusing them keeps a typo from allocating huge bigints.
const MAX_EXPONENT = 400;

function powerOfTen(exponent: number): bigint {
  return 10n ** BigInt(exponent);
}

function absolute(value: bigint): bigint {
  return value < 0n ? -value : value;
}

/** Integer division of `numerator` by a positive `denominator`, rounded by `mode`. */
function divideRounded(numerator: bigint, denominator: bigint, mode: RoundingMode): bigint {
  const quotient = numerator / denominator; // truncates toward zero
  const remainder = numerator % denominator;
  if (remainder === 0n) return quotient;
  const negative = numerator < 0n !== denominator < 0n;
  const awayFromZero = negative ? quotient - 1n : quotient + 1n;
  const twiceRemainder = absolute(remainder) * 2n;
  const divisor = absolute(denominator);
  switch (mode) {
    case 'towardZero':
      return quotient;
    case 'floor':
      return negative ? awayFromZero : quotient;
    case 'ceil':
      return negative ? quotient : awayFromZero;
    case 'halfAwayFromZero':
      return twiceRemainder >= divisor ? awayFromZero : quotient;
    case 'halfEven':
      if (twiceRemainder > divisor) return awayFromZero;
      if (twiceRemainder < divisor) return quotient;
      return quotient % 2n === 0n ? quotient : awayFromZero;
  }
}

export class Decimal {
  /** The value is `units` × 10^-`scale`; `scale` is never negative. */
  private constructor(
    readonly units: bigint,
    readonly scale: number,
  ) {}

  static readonly ZERO = new Decimal(0n, 0);

  /**
   * The decimal of a value. Text may carry spaces, thousands separators (",", "_") and an exponent
   * ("1.5e3"); numbers are read through their shortest exact text form, so 0.1 is exactly 0.1.
   * Throws on anything that is not a finite number; `parseDecimal` answers null instead.
   */
  static from(input: DecimalInput): Decimal {
    const parsed = parseDecimal(input);
    if (parsed === null) throw new RangeError(`Not a decimal number: ${String(input)}`);
    return parsed;
  }

  /** @internal Built by `parseDecimal`; use `Decimal.from`. */
  static fromParts(units: bigint, scale: number): Decimal {
    if (scale < 0) return new Decimal(units * powerOfTen(-scale), 0);
    return new Decimal(units, scale);
  }

  private atScale(scale: number): bigint {
    return this.units * powerOfTen(scale - this.scale);
  }

  add(other: DecimalInput): Decimal {
    const right = Decimal.from(other);
    const scale = Math.max(this.scale, right.scale);
    return new Decimal(this.atScale(scale) + right.atScale(scale), scale);
  }

  sub(other: DecimalInput): Decimal {
    return this.add(Decimal.from(other).neg());
  }

  /** Exact product; the scale grows, so round once at the end. */
  mul(other: DecimalInput): Decimal {
    const right = Decimal.from(other);
    return new Decimal(this.units * right.units, this.scale + right.scale);
  }

  /** `pct` percent of this value, exactly (the division by 100 only moves the point). */
  percent(pct: DecimalInput): Decimal {
    const product = this.mul(pct);
    return new Decimal(product.units, product.scale + 2);
  }

  /** Quotient rounded to `scale` decimals; division is the one operation that cannot stay exact. */
  div(other: DecimalInput, scale: number, mode: RoundingMode = 'halfAwayFromZero'): Decimal {
    const right = Decimal.from(other);
    if (right.units === 0n) throw new RangeError('Division by zero');
    // this / right = (this.units × 10^(right.scale + scale − this.scale)) / right.units at `scale`.
    const shift = right.scale + scale - this.scale;
    const numerator = shift >= 0 ? this.units * powerOfTen(shift) : this.units;
    const denominator = shift >= 0 ? right.units : right.units * powerOfTen(-shift);
    return new Decimal(divideRounded(numerator, denominator, mode), scale);
  }

  /** This value with `scale` decimals by `mode`; never adds digits that are not there. */
  round(scale: number, mode: RoundingMode = 'halfAwayFromZero'): Decimal {
    if (scale >= this.scale) return this;
    return new Decimal(divideRounded(this.units, powerOfTen(this.scale - scale), mode), scale);
  }

  /** The rule for a figure stored or shown: the cent, half away from zero. */
  roundCents(): Decimal {
    return this.round(2, 'halfAwayFromZero');
  }

  neg(): Decimal {
    return new Decimal(-this.units, this.scale);
  }

  abs(): Decimal {
    return this.units < 0n ? this.neg() : this;
  }

  /** −1, 0 or 1. */
  compare(other: DecimalInput): -1 | 0 | 1 {
    const right = Decimal.from(other);
    const scale = Math.max(this.scale, right.scale);
    const left = this.atScale(scale);
    const rightUnits = right.atScale(scale);
    return left < rightUnits ? -1 : left > rightUnits ? 1 : 0;
  }

  equals(other: DecimalInput): boolean {
    return this.compare(other) === 0;
  }

  isZero(): boolean {
    return this.units === 0n;
  }

  isPositive(): boolean {
    return this.units > 0n;
  }

  isNegative(): boolean {
    return this.units < 0n;
  }

  /** Plain text without exponent or trailing zeros: "6757.5", "-0.05", "12". */
  toString(): string {
    const negative = this.units < 0n;
    const digits = absolute(this.units).toString().padStart(this.scale + 1, '0');
    const whole = digits.slice(0, digits.length - this.scale);
    const fraction = digits.slice(digits.length - this.scale).replace(/0+$/, '');
    return `${negative ? '-' : ''}${whole}${fraction ? `.${fraction}` : ''}`;
  }

  /** Text with exactly `places` decimals, rounded half away from zero: "6757.50". */
  toFixed(places: number): string {
    const rounded = this.round(places);
    const negative = rounded.units < 0n && rounded.units !== 0n;
    const digits = absolute(rounded.units)
      .toString()
      .padStart(rounded.scale + 1, '0');
    const whole = digits.slice(0, digits.length - rounded.scale);
    const fraction = digits.slice(digits.length - rounded.scale).padEnd(places, '0');
    return `${negative ? '-' : ''}${whole}${places > 0 ? `.${fraction}` : ''}`;
  }

  /** The nearest number, for a record's numeric field or a chart; round first where a figure is stored. */
  toNumber(): number {
    return Number(this.toString());
  }

  toJSON(): string {
    return this.toString();
  }
}

/** The decimal of a value, or null for empty, malformed or non-finite input. */
export function parseDecimal(input: DecimalInput | null | undefined): Decimal | null {
  if (input instanceof Decimal) return input;
  if (input === null || input === undefined) return null;
  if (typeof input === 'bigint') return Decimal.fromParts(input, 0);
  if (typeof input === 'number' && !Number.isFinite(input)) return null;
  const text = String(input).trim().replace(/[\s,_]/g, '');
  const match = DECIMAL_TEXT.exec(text);
  if (!match) return null;
  const [, sign, whole = '', fraction = '', exponentText] = match;
  if (whole === '' && fraction === '') return null;
  const exponent = exponentText === undefined ? 0 : Number(exponentText);
  if (Math.abs(exponent) > MAX_EXPONENT) return null;
  const units = BigInt(`${whole}${fraction}` || '0') * (sign === '-' ? -1n : 1n);
  return Decimal.fromParts(units, fraction.length - exponent);
}

/** The decimal of a value that may be missing: empty, null or malformed input counts as `fallback`. */
export function toDecimal(input: DecimalInput | null | undefined, fallback: DecimalInput = 0): Decimal {
  return parseDecimal(input) ?? Decimal.from(fallback);
}

/** Exact sum of a list (empty → 0). */
export function sumDecimals(values: Iterable<DecimalInput>): Decimal {
  let total = Decimal.ZERO;
  for (const value of values) total = total.add(value);
  return total;
}

/** Exact quotient for money (`QUOTIENT_SCALE` places); a zero divisor gives 0, the answer every share of nothing takes. */
export function moneyQuotient(numerator: DecimalInput, denominator: DecimalInput): Decimal {
  const divisor = toDecimal(denominator);
  return divisor.isZero() ? Decimal.ZERO : toDecimal(numerator).div(divisor, QUOTIENT_SCALE);
}

/** The larger of two figures. */
export function maxDecimal(left: DecimalInput, right: DecimalInput): Decimal {
  const a = Decimal.from(left);
  const b = Decimal.from(right);
  return a.compare(b) >= 0 ? a : b;
}

/** A figure rounded to the cent as a number, for a numeric field of a stored record. */
export function toStoredAmount(value: DecimalInput): number {
  return Decimal.from(value).roundCents().toNumber();
}

const KNOWN_SYMBOLS: Readonly<Record<string, string>> = { GBP: '£', USD: '$', EUR: '€' };

/** The short symbol money screens print before an amount: "£", "$", "€", otherwise the code itself. */
export function currencySymbol(currency: string): string {
  return KNOWN_SYMBOLS[currency] ?? currency;
}

export type FormatOptions = {
  /** Decimals shown (default 2); the figure is rounded half away from zero to them. */
  decimals?: number;
  /** Thousands separated by "," (default true). */
  grouping?: boolean;
};

/** A figure as text, en-GB style: "6,757.50", "-1,000.00". */
export function formatAmount(value: DecimalInput, options: FormatOptions = {}): string {
  const { decimals = 2, grouping = true } = options;
  const text = Decimal.from(value).toFixed(decimals);
  const negative = text.startsWith('-');
  const [whole, fraction] = (negative ? text.slice(1) : text).split('.');
  const grouped = grouping ? whole.replace(/\B(?=(\d{3})+(?!\d))/g, ',') : whole;
  return `${negative ? '-' : ''}${grouped}${fraction === undefined ? '' : `.${fraction}`}`;
}

/**
 * A figure with its currency's symbol: "£6,757.50", "-£20.00", "€1,000.00". A currency without a short
 * symbol is written with its code and a space ("CHF 1,250.00"); `symbol` overrides the choice.
 */
export function formatCurrency(
  value: DecimalInput,
  currency = 'GBP',
  options: FormatOptions & { symbol?: string } = {},
): string {
  const symbol = options.symbol ?? currencySymbol(currency);
  const separator = options.symbol === undefined && !(currency in KNOWN_SYMBOLS) ? ' ' : '';
  const amount = formatAmount(value, options);
  const negative = amount.startsWith('-');
  return `${negative ? '-' : ''}${symbol}${separator}${negative ? amount.slice(1) : amount}`;
}
