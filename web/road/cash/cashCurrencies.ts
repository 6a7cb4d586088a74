// The currencies cash can be counted in on the road, offered in this order.
export const CASH_CURRENCIES = [
  'ARS', 'AED', 'AUD', 'BGN', 'BRL', 'CAD', 'CHF', 'CLP', 'CNY', 'COP', 'CZK', 'DKK', 'EUR', 'GBP', 'HRK', 'HUF', 'IDR',
  'ILS', 'INR', 'JPY', 'KRW', 'MXN', 'MYR', 'NOK', 'NZD', 'PHP', 'PLN', 'RON', 'RSD', 'SAR', 'SEK', 'SGD', 'THB', 'TRY',
  'USD', 'VND', 'ZAR',
] as const;

export type CashCurrency = (typeof CASH_CURRENCIES)[number];
