// The kinds of bus, truck and vehicle cost, in the order of the type selector, each with the inputs its
// budgeted figure is made from.

export type BusExpenseGroup = 'day_rate' | 'fixed_cost' | 'mileage' | 'parking' | 'tolls' | 'perishables';

export interface BusExpenseType {
  key: string;
  label: string;
  group: BusExpenseGroup;
}

export const BUS_EXPENSE_TYPES: readonly BusExpenseType[] = [
  { key: 'total_bus_hire', label: 'Total Bus Hire', group: 'day_rate' },
  { key: 'splitter_day_rate', label: 'Splitter Day Rate', group: 'day_rate' },
  { key: 'sleeper_bus', label: 'Sleeper Bus', group: 'day_rate' },
  { key: 'day_bus', label: 'Day Bus', group: 'day_rate' },
  { key: 'bus_driver', label: 'Bus Driver', group: 'day_rate' },
  { key: 'truck_hire', label: 'Truck Hire', group: 'day_rate' },
  { key: 'truck_driver', label: 'Truck Driver', group: 'day_rate' },
  { key: 'articulated_truck', label: 'Articulated Truck', group: 'day_rate' },
  { key: 'box_truck', label: 'Box Truck', group: 'day_rate' },
  { key: 'trailer_hire', label: 'Trailer Hire', group: 'day_rate' },
  { key: 'car_hire', label: 'Car Hire', group: 'day_rate' },
  { key: 'van_hire', label: 'Van Hire', group: 'day_rate' },
  { key: 'taxi_uber', label: 'Taxi / Uber', group: 'fixed_cost' },
  { key: 'shuttle_service', label: 'Shuttle Service', group: 'day_rate' },
  { key: 'airport_transfer', label: 'Airport Transfer', group: 'fixed_cost' },
  { key: 'mileage', label: 'Mileage', group: 'mileage' },
  { key: 'parking', label: 'Parking', group: 'parking' },
  { key: 'tolls', label: 'Tolls', group: 'tolls' },
  { key: 'ferry_crossing', label: 'Ferry Crossing', group: 'fixed_cost' },
  { key: 'tunnel_crossing', label: 'Tunnel Crossing (Eurotunnel etc.)', group: 'fixed_cost' },
  { key: 'congestion_charge', label: 'Congestion Charge', group: 'fixed_cost' },
  { key: 'perishables', label: 'Perishables (Screen Wash, Oil etc.)', group: 'perishables' },
  { key: 'repairs_maintenance', label: 'Repairs & Maintenance', group: 'fixed_cost' },
  { key: 'cleaning', label: 'Cleaning', group: 'fixed_cost' },
  { key: 'custom', label: 'Custom', group: 'fixed_cost' },
];

export function busExpenseGroupOf(key: string | null | undefined): BusExpenseGroup | null {
  return BUS_EXPENSE_TYPES.find((t) => t.key === key)?.group ?? null;
}

/** A line's type as shown: its label, a custom line's own name, or an unknown key as it is. */
export function busExpenseTypeLabel(line: { expense_type?: string | null; custom_expense_type?: string | null }): string {
  const key = line.expense_type ?? '';
  if (key === 'custom' && line.custom_expense_type) return line.custom_expense_type;
  return BUS_EXPENSE_TYPES.find((t) => t.key === key)?.label ?? key;
}
