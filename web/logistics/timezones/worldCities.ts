// The world-cities data set (7,329 cities with their IANA zone), loaded as its own file the first time a zone or
// a city suggestion needs it, once per page life: every request made while it loads waits for the same result.

export interface WorldCity {
  city: string;
  city_ascii: string;
  lat: number;
  lng: number;
  pop: number;
  country: string;
  iso2: string;
  iso3: string;
  province: string;
  /** Two-letter state code, on US records only. */
  state_ansi?: string;
  timezone: string;
}

export interface WorldCities {
  readonly records: readonly WorldCity[];
  /** Records in which every blank-separated word of the text occurs (ignoring case) in city, state code, province and country. */
  findFromCityStateProvince(text: string): WorldCity[];
}

/** The word search over any records: matches keep the records' order; a text without words matches nothing. */
export function worldCitiesFrom(records: readonly WorldCity[]): WorldCities {
  const haystacks = records.map((record) => [record.city, record.state_ansi ?? '', record.province, record.country].join(',').toLowerCase());
  return {
    records,
    findFromCityStateProvince(text: string): WorldCity[] {
      const words = (text ?? '').toLowerCase().split(' ').filter((word) => word !== '');
      if (words.length === 0) return [];
      return records.filter((_, index) => words.every((word) => haystacks[index].includes(word)));
    },
  };
}

let loaded: WorldCities | null = null;
let loading: Promise<WorldCities> | null = null;

/** The data set when it has already arrived, else null (nothing is started). */
export function loadedWorldCities(): WorldCities | null {
  return loaded;
}

/**
 * The world-cities search, loading the data set on the first call; later calls share the same wait. A failed
 * load rejects, is logged, and lets a later call try again (until then only the built-in tables answer).
 */
export function loadWorldCities(): Promise<WorldCities> {
  if (loaded) return Promise.resolve(loaded);
  loading ??= import('city-timezones/data/cityMap.json')
    .then((module) => {
      loaded = worldCitiesFrom(module.default as WorldCity[]);
      return loaded;
    })
    .catch((error: unknown) => {
      loading = null;
      console.warn('[Timezones] World cities could not be loaded:', error instanceof Error ? error.message : String(error));
      throw error;
    });
  return loading;
}
