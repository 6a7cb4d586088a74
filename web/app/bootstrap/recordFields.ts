// The fields the start-up snapshot keeps, by backend table: the store's field test checks each against the
// backend's columns.
export { BACKUP_FIELDS as RECORD_FIELDS } from './bootstrapBackup';
