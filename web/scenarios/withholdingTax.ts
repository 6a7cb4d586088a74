// The withholding-tax rate (percent) suggested for a show in a country, by ISO country code. The show-date
// editor proposes it when a country is chosen; tour creation applies it to dates read from a document.

export const WITHHOLDING_TAX_RATES: Readonly<Record<string, number>> = {
  US: 30,
  CA: 15,
  DE: 15,
  FR: 15,
  ES: 24,
  IT: 30,
  NL: 15,
  BE: 30,
  SE: 15,
  NO: 15,
  DK: 15,
  CH: 15,
  AT: 20,
  JP: 20.42,
  AU: 5,
  NZ: 15,
};

/** The suggested rate of a country, or undefined when the table does not know it. */
export function suggestedWithholdingRate(country: string | null | undefined): number | undefined {
  return country ? WITHHOLDING_TAX_RATES[country.toUpperCase()] : undefined;
}
