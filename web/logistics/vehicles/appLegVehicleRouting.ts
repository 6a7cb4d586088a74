// The vehicle steps the leg form and the leg cards use: the application's routing plus the vehicle strip.
import type { LegVehicleRouting } from '../sections/legVehicleRouting';
import { appVehicleRouting } from './appVehicleRouting';
import { LegVehiclesStrip } from './LegVehiclesStrip';

export const appLegVehicleRouting: LegVehicleRouting = { ...appVehicleRouting, LegVehiclesStrip };
