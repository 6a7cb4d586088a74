// Test helpers of the directory module.
import { ENTITY_DECLARATIONS } from '../store/entityMap';

/** The record fields the local store knows for directory records. */
export const canonicalVenueFields = Object.keys(ENTITY_DECLARATIONS.CanonicalVenue.fields);
