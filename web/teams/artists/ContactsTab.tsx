// The contacts of an artist (management, agent, ...): edited as a list, saved together in their order.
import { Pencil, Plus, Trash2 } from 'lucide-react';
import { useCallback, useEffect, useState } from 'react';
import { Button } from '../../foundation/ui/button';
import { Input } from '../../foundation/ui/input';
import { toast } from '../../foundation/ui/toaster';
import type { ArtistStore } from './artistStore';
import { CONTACT_ROLES, contactRows, saveContacts, type ContactRow } from './contactList';
import { errorMessage, selectClass } from './fields';
import { useAsk } from '../../foundation/confirm/useAsk';

let newKey = 0;

export function ContactsTab({ store, artistId }: { store: ArtistStore; artistId: string }) {
  const ask = useAsk();
  const [rows, setRows] = useState<ContactRow[]>([]);
  const [deletedIds, setDeletedIds] = useState<string[]>([]);
  const [saving, setSaving] = useState(false);

  const load = useCallback(async () => {
    setRows(contactRows(await store.records.ArtistContact.filter({ artist_id: artistId })));
    setDeletedIds([]);
  }, [store, artistId]);

  useEffect(() => {
    load().catch((error: unknown) => console.error('[ArtistManagement] Could not read contacts:', error));
  }, [load]);

  const change = (key: string, field: keyof ContactRow, value: string) =>
    setRows((now) => now.map((row) => (row.key === key ? { ...row, [field]: value } : row)));

  async function remove(row: ContactRow) {
    if (!row.id) {
      setRows((now) => now.filter((candidate) => candidate.key !== row.key));
      return;
    }
    if (!(await ask({ title: 'Delete Contact', message: 'Delete ' + (row.name || 'this contact') + '?', confirmText: 'Delete', destructive: true }))) return;
    setRows((now) => now.filter((candidate) => candidate.key !== row.key));
    setDeletedIds((now) => [...now, row.id as string]);
  }

  async function save() {
    setSaving(true);
    try {
      await saveContacts(store.records.ArtistContact, artistId, rows, deletedIds);
      await load();
      toast.success('Saved', { description: 'Contacts updated.' });
    } catch (error) {
      toast.error('Error', { description: errorMessage(error) || 'Failed to save contacts.' });
    } finally {
      setSaving(false);
    }
  }

  const dirty = deletedIds.length > 0 || rows.some((row) => !row.id || row.editing);

  return (
    <div className="flex flex-col gap-3">
      {rows.length === 0 ? <p className="text-sm text-muted-foreground">No contacts yet.</p> : null}
      {rows.map((row) =>
        !row.id || row.editing ? (
          <div key={row.key} className="grid grid-cols-1 gap-2 rounded-xl border border-border p-3 sm:grid-cols-[9rem_1fr_1fr_1fr_auto]" data-testid="contact-editor">
            <select aria-label="Role" className={selectClass} value={row.role} onChange={(event) => change(row.key, 'role', event.target.value)}>
              {CONTACT_ROLES.map((role) => (
                <option key={role} value={role}>
                  {role}
                </option>
              ))}
            </select>
            <Input aria-label="Name" placeholder="Name" value={row.name} onChange={(event) => change(row.key, 'name', event.target.value)} />
            <Input aria-label="Email" placeholder="Email" type="email" value={row.email} onChange={(event) => change(row.key, 'email', event.target.value)} />
            <Input aria-label="Phone" placeholder="Phone" value={row.phone} onChange={(event) => change(row.key, 'phone', event.target.value)} />
            <Button variant="ghost" size="icon" aria-label="Delete contact" onClick={() => void remove(row)}>
              <Trash2 className="h-4 w-4" />
            </Button>
          </div>
        ) : (
          <div key={row.key} className="flex items-center gap-3 rounded-xl border border-border bg-surface-raised p-3 text-sm" data-testid="contact-row">
            <div className="mr-auto">
              <p className="font-semibold">
                {row.name || '(No name)'} <span className="font-normal text-muted-foreground">· {row.role}</span>
              </p>
              <p className="text-muted-foreground">
                {row.email ? (
                  <a className="text-primary hover:underline" href={'mailto:' + row.email}>
                    {row.email}
                  </a>
                ) : null}
                {row.email && row.phone ? ' · ' : ''}
                {row.phone}
              </p>
            </div>
            <Button variant="ghost" size="icon" aria-label="Edit contact" onClick={() => setRows((now) => now.map((r) => (r.key === row.key ? { ...r, editing: true } : r)))}>
              <Pencil className="h-4 w-4" />
            </Button>
            <Button variant="ghost" size="icon" aria-label="Delete contact" onClick={() => void remove(row)}>
              <Trash2 className="h-4 w-4" />
            </Button>
          </div>
        ),
      )}
      <div className="flex gap-2">
        <Button
          variant="secondary"
          onClick={() => setRows((now) => [...now, { key: `new-${++newKey}`, role: 'Other', name: '', email: '', phone: '', editing: true }])}
        >
          <Plus className="h-4 w-4" /> Add Contact
        </Button>
        {dirty ? (
          <Button onClick={() => void save()} disabled={saving}>
            Save Contacts
          </Button>
        ) : null}
      </div>
    </div>
  );
}
