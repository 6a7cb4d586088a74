// The contacts of an artist, edited as a list and saved in one go.
import type { ArtistContact } from './artistTypes';
import type { RecordPort } from './artistStore';

export const CONTACT_ROLES = ['Management', 'Agent', 'Accountant', 'Production', 'Promoter', 'Label', 'PR', 'Other'] as const;

/** A row of the list: a saved contact (with its id) or a new one. */
export interface ContactRow {
  key: string;
  id?: string;
  role: string;
  name: string;
  email: string;
  phone: string;
  editing: boolean;
}

export function contactRows(contacts: readonly ArtistContact[]): ContactRow[] {
  return [...contacts]
    .sort((a, b) => Number(a.sort_order ?? 0) - Number(b.sort_order ?? 0))
    .map((contact) => ({
      key: contact.id,
      id: contact.id,
      role: String(contact.role ?? 'Other'),
      name: String(contact.name ?? ''),
      email: String(contact.email ?? ''),
      phone: String(contact.phone ?? ''),
      editing: false,
    }));
}

/** Deletes the marked contacts, then writes every row with its position from 0. */
export async function saveContacts(
  contacts: RecordPort<ArtistContact>,
  artistId: string,
  rows: readonly ContactRow[],
  deletedIds: readonly string[],
): Promise<void> {
  for (const id of deletedIds) await contacts.delete(id);
  for (const [position, row] of rows.entries()) {
    const record = { artist_id: artistId, role: row.role, name: row.name, email: row.email, phone: row.phone, sort_order: position };
    if (row.id) await contacts.update(row.id, record);
    else await contacts.create(record);
  }
}
