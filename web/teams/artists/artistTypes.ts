// The records the artist pages read and write, as the page sees them.
import type { ArtistRecord, EntityRecord } from '../../store/entityMap';

export type Artist = ArtistRecord;
export type CrewMember = EntityRecord<'CrewMember'>;
export type ArtistContact = EntityRecord<'ArtistContact'>;
export type AccessRequest = EntityRecord<'ArtistAccessRequest'>;
export type ModuleLink = EntityRecord<'TourModuleLink'>;
export type ArtistVehicle = EntityRecord<'ArtistVehicle'>;
export type TaskTemplate = EntityRecord<'TaskTemplate'>;
export type TaskTemplateItem = EntityRecord<'TaskTemplateItem'>;
export type Tour = EntityRecord<'Tour'>;
export type Grant = EntityRecord<'ArtistUserPermission'>;

/** The signed-in user as the artist pages need it. */
export interface CurrentUser {
  id: string;
  email: string | null;
  full_name?: string | null;
  role?: string | null;
  light_mode?: boolean | null;
}

/** Bank details of one artist; a separate record read online only, never kept on the device. */
export interface BankDetails {
  id?: string;
  artist_id: string;
  bank_account_name: string;
  bank_sort_code: string;
  bank_account_number: string;
  bank_iban: string;
  bank_swift_bic: string;
}
