// The day's key contacts: promoter, venue and local people with call, message and mail links. Editors add,
// change and delete them; everyone else sees the contacts visible to them.
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { Mail, Plus } from 'lucide-react';
import { useState } from 'react';
import { useConfirm } from '../../foundation/confirm/useConfirm';
import { Button } from '../../foundation/ui/button';
import { Label } from '../../foundation/ui/label';
import { RichTextDisplay, RichTextEditor } from '../../documents/richtext';
import { EditDeleteButtons } from '../../logistics/sections/EditDeleteButtons';
import type { DaySheetServices, DaySheetUser } from '../daySheetServices';
import { selectableUsersOf, TextField, visibilityIsComplete } from '../formFields';
import { editsDaySheets, visibleDayRecords } from '../visibility/dayRecordVisibility';
import { VisibilitySelector, type SelectableUser, type VisibilityChange } from '../visibility/VisibilitySelector';
import { PhoneActionsMenu } from './PhoneActionsMenu';
import { WithWrapPoints } from '../../foundation/ui/wrapPoints';
import { ListReadNotice } from '../../foundation/ui/readFailed';
import { useRecordsRead } from '../../app/sync/useFirstPullPending';

type Row = Record<string, unknown> & { id: string };

export interface DaySectionProps {
  services: DaySheetServices;
  tourId: string;
  venueId: string;
  lightMode: boolean;
  currentUser: DaySheetUser;
  allUsers: SelectableUser[];
  userPermission: string | null;
}

interface ContactForm {
  name: string;
  role: string;
  phone: string;
  email: string;
  notes: string;
  visibility: VisibilityChange;
}

const text = (value: unknown) => (typeof value === 'string' ? value : '');
const emptyForm = (): ContactForm => ({ name: '', role: '', phone: '', email: '', notes: '', visibility: { visibility_mode: 'everyone', visible_user_ids: [] } });
const formOf = (contact: Row): ContactForm => ({
  name: text(contact.name),
  role: text(contact.role),
  phone: text(contact.phone),
  email: text(contact.email),
  notes: text(contact.notes),
  visibility: {
    visibility_mode: contact.visibility_mode === 'selected_users' ? 'selected_users' : 'everyone',
    visible_user_ids: Array.isArray(contact.visible_user_ids) ? contact.visible_user_ids.map(String) : [],
  },
});

export function ContactsSection({ services, tourId, venueId, lightMode, currentUser, allUsers, userPermission }: DaySectionProps) {
  const queryClient = useQueryClient();
  const { confirm } = useConfirm();
  const key = ['tourvaneContacts', tourId, venueId];
  const contacts = useQuery({
    queryKey: key,
    queryFn: async () => (await services.records.TourvaneContact.filter({ tour_id: tourId, venue_id: venueId }, undefined, 100)) as Row[],
    refetchInterval: 15_000,
    staleTime: 0,
  });
  const read = useRecordsRead(contacts, 'tourvane_contacts');
  const [form, setForm] = useState<ContactForm | null>(null);
  const [editingId, setEditingId] = useState<string | null>(null);
  const canEdit = editsDaySheets(userPermission);
  const shown = visibleDayRecords(contacts.data ?? [], currentUser.id, userPermission);

  const close = () => {
    setForm(null);
    setEditingId(null);
  };

  const save = async () => {
    if (!form || !form.name.trim() || !visibilityIsComplete(form.visibility)) return;
    const everyone = form.visibility.visibility_mode === 'everyone';
    const record = {
      tour_id: tourId,
      venue_id: venueId,
      name: form.name.trim(),
      role: form.role,
      phone: form.phone,
      email: form.email,
      notes: form.notes,
      visibility_mode: form.visibility.visibility_mode,
      visible_user_ids: everyone ? [] : form.visibility.visible_user_ids,
    };
    try {
      if (editingId) {
        const updated = (await services.records.TourvaneContact.update(editingId, record)) as Row;
        queryClient.setQueryData<Row[]>(key, (list = []) => list.map((contact) => (contact.id === editingId ? { ...contact, ...updated } : contact)));
      } else {
        const created = (await services.records.TourvaneContact.create({ id: crypto.randomUUID(), ...record })) as Row;
        queryClient.setQueryData<Row[]>(key, (list = []) => [...list.filter((contact) => contact.id !== created.id), created]);
      }
    } catch (error) {
      console.error('[ContactsSection] Failed to save contact:', error instanceof Error ? error.message : String(error));
    }
    await queryClient.invalidateQueries({ queryKey: key });
    close();
  };

  const remove = async (id: string) => {
    if (!(await confirm({ title: 'Delete Contact', message: 'Delete this contact?', confirmText: 'Delete', cancelText: 'Cancel', destructive: true }))) return;
    await services.records.TourvaneContact.delete(id);
    await queryClient.invalidateQueries({ queryKey: key });
  };

  return (
    <div className="space-y-3" data-testid="contacts">
      {canEdit && !form && (
        <div className="flex justify-end">
          <Button size="sm" onClick={() => (setEditingId(null), setForm(emptyForm()))}>
            <Plus className="mr-1 h-4 w-4" aria-hidden="true" />
            Add
          </Button>
        </div>
      )}
      {form && (
        <div data-testid="contact-form" className="space-y-3 rounded-xl border border-border p-3">
          <TextField id="contact-name" label="Name *" value={form.name} onChange={(name) => setForm({ ...form, name })} />
          <TextField id="contact-role" label="Role" value={form.role} onChange={(role) => setForm({ ...form, role })} />
          <TextField id="contact-phone" label="Phone" type="tel" value={form.phone} onChange={(phone) => setForm({ ...form, phone })} />
          <TextField id="contact-email" label="Email" type="email" value={form.email} onChange={(email) => setForm({ ...form, email })} />
          <div className="space-y-1">
            <Label>Notes</Label>
            <RichTextEditor value={form.notes} onChange={(notes) => setForm({ ...form, notes })} placeholder="Additional information..." lightMode={lightMode} />
          </div>
          <VisibilitySelector visibilityMode={form.visibility.visibility_mode} visibleUserIds={form.visibility.visible_user_ids} onChange={(visibility) => setForm({ ...form, visibility })} selectableUsers={selectableUsersOf(allUsers)} lightMode={lightMode} />
          <div className="flex justify-end gap-2">
            <Button variant="secondary" size="sm" onClick={close}>
              Cancel
            </Button>
            <Button size="sm" disabled={!form.name.trim()} onClick={() => void save()}>
              {(editingId ? 'Update' : 'Add') + ' Contact'}
            </Button>
          </div>
        </div>
      )}
      {shown.length === 0 ? <ListReadNotice read={read} loadingText="Loading contacts..." what="the contacts" /> : null}
      {read.state === 'ready' && shown.length === 0 && !form ? (
        <p className="text-sm text-muted-foreground">No contacts yet</p>
      ) : (
        <ul className="space-y-2">
          {shown.map((contact) => (
            <li key={contact.id} data-testid="contact-card" className="rounded-lg border border-border bg-surface-raised p-3">
              <div className="flex items-start justify-between gap-2">
                <div className="min-w-0 space-y-1">
                  <p className="font-medium text-foreground">{text(contact.name)}</p>
                  {text(contact.role) && <p className="text-sm text-muted-foreground">{text(contact.role)}</p>}
                  <PhoneActionsMenu phone={text(contact.phone)} />
                  {text(contact.email) && (
                    <a className="flex items-center gap-1 text-sm text-primary hover:underline" href={'mailto:' + text(contact.email)}>
                      <Mail className="h-3.5 w-3.5 shrink-0" aria-hidden="true" />
                      <WithWrapPoints text={text(contact.email)} />
                    </a>
                  )}
                  {text(contact.notes) && <RichTextDisplay content={text(contact.notes)} className="text-sm" />}
                </div>
                {canEdit && (
                  <div className="flex shrink-0">
                    <EditDeleteButtons onEdit={() => (setEditingId(contact.id), setForm(formOf(contact)))} onDelete={() => void remove(contact.id)} />
                  </div>
                )}
              </div>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
