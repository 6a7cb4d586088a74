// Ordered rules that turn a free-text location into a zone abbreviation without the network; the first rule
// with a matching text wins. " uk" keeps its leading blank.
export interface QuickZoneGuess {
  abbreviation: string;
  texts: readonly string[];
}

export const QUICK_ZONE_GUESSES: readonly QuickZoneGuess[] = [
  { abbreviation: 'EST', texts: ['new york', 'boston', 'philadelphia', 'miami', 'atlanta', 'washington dc', 'charlotte'] },
  { abbreviation: 'CST', texts: ['chicago', 'dallas', 'houston', 'austin', 'nashville', 'minneapolis', 'new orleans'] },
  { abbreviation: 'MST', texts: ['denver', 'phoenix', 'salt lake', 'albuquerque'] },
  {
    abbreviation: 'PST',
    texts: [
      'los angeles', 'san francisco', 'seattle', 'portland', 'san diego', 'las vegas', 'california', 'oregon',
      'washington',
    ],
  },
  {
    abbreviation: 'GMT',
    texts: [
      'london', 'manchester', 'birmingham', 'glasgow', 'dublin', 'lisbon', ' uk', 'united kingdom', 'ireland',
      'portugal',
    ],
  },
  {
    abbreviation: 'CET',
    texts: [
      'paris', 'berlin', 'amsterdam', 'rome', 'madrid', 'barcelona', 'munich', 'milan', 'vienna', 'zurich',
      'brussels', 'copenhagen', 'stockholm', 'oslo', 'germany', 'france', 'italy', 'spain', 'netherlands', 'belgium',
      'switzerland', 'austria', 'sweden', 'norway', 'denmark', 'poland', 'czech',
    ],
  },
  {
    abbreviation: 'EET',
    texts: [
      'helsinki', 'athens', 'istanbul', 'bucharest', 'sofia', 'kiev', 'finland', 'greece', 'turkey', 'romania',
      'bulgaria', 'ukraine',
    ],
  },
  { abbreviation: 'JST', texts: ['tokyo', 'osaka', 'japan'] },
  { abbreviation: 'KST', texts: ['seoul', 'korea'] },
  { abbreviation: 'HKT', texts: ['beijing', 'shanghai', 'hong kong', 'china'] },
  { abbreviation: 'SGT', texts: ['singapore'] },
  { abbreviation: 'ICT', texts: ['bangkok', 'thailand', 'vietnam'] },
  { abbreviation: 'IST', texts: ['mumbai', 'delhi', 'india'] },
  { abbreviation: 'GST', texts: ['dubai', 'abu dhabi', 'uae'] },
  { abbreviation: 'AEST', texts: ['sydney', 'melbourne', 'brisbane', 'australia'] },
  { abbreviation: 'NZST', texts: ['auckland', 'wellington', 'new zealand'] },
  { abbreviation: 'BRT', texts: ['sao paulo', 'rio', 'brazil'] },
  { abbreviation: 'ART', texts: ['buenos aires', 'argentina'] },
];
