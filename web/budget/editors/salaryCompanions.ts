// The lines a crew member's salary brings along: per diems (days × rate) and an airfare to fill in later.
import { toDecimal } from '../money';
import { perDiemTotal } from '../model/lineFormulas';

export const AUTO_PER_DIEM_KEY = 'salary_auto_per_diem';
export const AUTO_AIRFARE_KEY = 'salary_auto_airfare';

export const perDiemDescription = (crewName: string) => `Per Diems - ${crewName}`;
export const airfareDescription = (crewName: string) => `Airfare - ${crewName}`;

export function perDiemLine(crewName: string, showDays: string, travelDays: string, rate: string) {
  const quantity = toDecimal(showDays).add(toDecimal(travelDays));
  return {
    category: 'per_diems',
    description: perDiemDescription(crewName),
    quantity: quantity.toNumber(),
    unit_cost: toDecimal(rate).toNumber(),
    total_cost: perDiemTotal(rate, showDays, travelDays).toNumber(),
  };
}

export function airfareLine(crewName: string) {
  return { category: 'airfares_ground_transport', description: airfareDescription(crewName), quantity: 1, unit_cost: 0, total_cost: 0 };
}

/** A remembered checkbox: missing or unreadable means ticked. */
export function rememberedChoice(key: string): boolean {
  try {
    return localStorage.getItem(key) !== 'false';
  } catch {
    return true;
  }
}
