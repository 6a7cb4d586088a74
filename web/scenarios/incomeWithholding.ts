// The withholding-tax rate (percent) the income form suggests for a show in a country, by country name as
// the form lists it. This table serves the income form only; the show-date editor keys its own, smaller
// table by ISO code (withholdingTax.ts).

export const INCOME_WHT_RATES: Readonly<Record<string, number>> = {
  // 0 %
  'Bahamas': 0, 'Bahrain': 0, 'Kuwait': 0, 'Monaco': 0, 'Qatar': 0, 'United Arab Emirates': 0, 'United Kingdom': 0,
  'Vatican City': 0,
  // 4.95 %
  'Hong Kong': 4.95,
  // 5 %
  'Australia': 5, 'Equatorial Guinea': 5, 'Ethiopia': 5, 'Georgia': 5, 'Laos': 5, 'Libya': 5, 'Saudi Arabia': 5,
  // 7.5 %
  'Botswana': 7.5, 'Lebanon': 7.5,
  // 10 %
  'Andorra': 10, 'Armenia': 10, 'Azerbaijan': 10, 'Bhutan': 10, 'Bosnia and Herzegovina': 10, 'Brunei': 10,
  'Bulgaria': 10, 'Cape Verde': 10, 'China': 10, 'Comoros': 10, 'Cuba': 10, 'Cyprus': 10, 'Djibouti': 10,
  'Dominican Republic': 10, 'East Timor': 10, 'Eritrea': 10, 'Estonia': 10, 'Guinea': 10, 'Honduras': 10,
  'Jordan': 10, 'Kiribati': 10, 'Kosovo': 10, 'Kyrgyzstan': 10, 'Latvia': 10, 'Lesotho': 10, 'Maldives': 10,
  'Marshall Islands': 10, 'Mauritania': 10, 'Micronesia': 10, 'Morocco': 10, 'Namibia': 10, 'Nauru': 10, 'Niger': 10,
  'Nigeria': 10, 'North Macedonia': 10, 'Oman': 10, 'Palau': 10, 'Palestine': 10, 'Romania': 10,
  'Saint Kitts and Nevis': 10, 'Sao Tome and Principe': 10, 'Sierra Leone': 10, 'Solomon Islands': 10, 'Somalia': 10,
  'South Sudan': 10, 'Sudan': 10, 'Syria': 10, 'Turkmenistan': 10, 'Tuvalu': 10, 'Uzbekistan': 10, 'Vietnam': 10,
  'Yemen': 10,
  // 12 %
  'Croatia': 12, 'Moldova': 12, 'Tajikistan': 12, 'Uruguay': 12,
  // 12.5 %
  'Bolivia': 12.5, 'Burkina Faso': 12.5, 'Panama': 12.5,
  // 13 %
  'Belarus': 13,
  // 14 %
  'Cambodia': 14, 'Sri Lanka': 14,
  // 15 %
  'Albania': 15, 'Angola': 15, 'Barbados': 15, 'Brazil': 15, 'Burundi': 15, 'Canada': 15, 'Chile': 15,
  'Costa Rica': 15, 'Czech Republic': 15, 'Dominica': 15, 'Eswatini': 15, 'Fiji': 15, 'Finland': 15, 'France': 15,
  'Gambia': 15, 'Germany': 15, 'Grenada': 15, 'Guatemala': 15, 'Haiti': 15, 'Hungary': 15, 'Iraq': 15,
  'Kazakhstan': 15, 'Liberia': 15, 'Liechtenstein': 15, 'Lithuania': 15, 'Luxembourg': 15, 'Malawi': 15,
  'Malaysia': 15, 'Mali': 15, 'Malta': 15, 'Mauritius': 15, 'Montenegro': 15, 'Myanmar': 15, 'Nepal': 15,
  'New Zealand': 15, 'Nicaragua': 15, 'Pakistan': 15, 'Papua New Guinea': 15, 'Paraguay': 15, 'Rwanda': 15,
  'Saint Lucia': 15, 'Saint Vincent and the Grenadines': 15, 'Samoa': 15, 'San Marino': 15, 'Seychelles': 15,
  'Slovenia': 15, 'South Africa': 15, 'Tanzania': 15, 'Thailand': 15, 'Togo': 15, 'Tonga': 15, 'Tunisia': 15,
  'Uganda': 15, 'Ukraine': 15, 'Vanuatu': 15, 'Zimbabwe': 15,
  // 16.5 %
  'Cameroon': 16.5,
  // 19 %
  'Slovakia': 19,
  // 20 %
  'Afghanistan': 20, 'Austria': 20, 'Benin': 20, 'Central African Republic': 20, 'Chad': 20, 'Colombia': 20,
  'Congo': 20, 'Egypt': 20, 'El Salvador': 20, 'Gabon': 20, 'Ghana': 20, 'Greece': 20, 'Guinea-Bissau': 20,
  'Guyana': 20, 'India': 20, 'Indonesia': 20, 'Ireland': 20, 'Ivory Coast': 20, 'Kenya': 20, 'Madagascar': 20,
  'Mongolia': 20, 'Mozambique': 20, 'Netherlands': 20, 'North Korea': 20, 'Poland': 20, 'Senegal': 20, 'Serbia': 20,
  'Taiwan': 20, 'Trinidad and Tobago': 20, 'Turkey': 20, 'Zambia': 20,
  // 20.42 %
  'Japan': 20.42,
  // 21 %
  'Argentina': 21,
  // 22 %
  'Iceland': 22, 'Singapore': 22, 'South Korea': 22,
  // 24 %
  'Algeria': 24, 'Spain': 24,
  // 25 %
  'Antigua and Barbuda': 25, 'Belize': 25, 'Denmark': 25, 'Ecuador': 25, 'Iran': 25, 'Israel': 25, 'Jamaica': 25,
  'Mexico': 25, 'Norway': 25, 'Philippines': 25, 'Portugal': 25, 'Suriname': 25,
  // 27 %
  'Belgium': 27,
  // 30 %
  'Bangladesh': 30, 'Italy': 30, 'Peru': 30, 'Russia': 30, 'Sweden': 30, 'United States': 30,
  // 34 %
  'Venezuela': 34,
  // 35 %
  'Switzerland': 35,
};

/** The countries in alphabetical order, as the form's selector lists them. */
export const INCOME_WHT_COUNTRIES: readonly string[] = Object.keys(INCOME_WHT_RATES).sort((a, b) => a.localeCompare(b, 'en'));

/** A country as the selector shows it: "Hong Kong (4.95%)". */
export function withholdingCountryLabel(country: string): string {
  return `${country} (${INCOME_WHT_RATES[country]}%)`;
}
