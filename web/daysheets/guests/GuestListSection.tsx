// The day's guest list: passes, plus-ones and payment with an approval flow, the day's limit, and PDF and CSV
// exports. Writes show at once under a temporary id and are rolled back when they fail.
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { Check, Download, Mail, Plus, Share2, X } from 'lucide-react';
import { useState } from 'react';
import { useConfirm } from '../../foundation/confirm/useConfirm';
import { Button } from '../../foundation/ui/button';
import { cn } from '../../foundation/ui/cn';
import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuTrigger } from '../../foundation/ui/dropdown-menu';
import { Input } from '../../foundation/ui/input';
import { Label } from '../../foundation/ui/label';
import { toast } from '../../foundation/ui/toaster';
import { CSV_MIME_TYPE, PDF_MIME_TYPE, saveCsv, savePdf, shareOrSave, runExport } from '../../documents/exports';
import { RichTextDisplay, RichTextEditor } from '../../documents/richtext';
import { EditDeleteButtons } from '../../logistics/sections/EditDeleteButtons';
import type { DaySectionProps } from '../contacts/ContactsSection';
import { PhoneActionsMenu } from '../contacts/PhoneActionsMenu';
import { SelectField, selectableUsersOf, TextField, visibilityIsComplete } from '../formFields';
import { emailsOf } from '../attachments/attachmentRules';
import { admitsEmail, editsDaySheets } from '../visibility/dayRecordVisibility';
import { VisibilitySelector, type VisibilityChange } from '../visibility/VisibilitySelector';
import { guestListCsv } from './guestCsv';
import { guestListPdf } from './guestListPdf';
import { WithWrapPoints } from '../../foundation/ui/wrapPoints';
import {
  guestFileName,
  guestLimit,
  guestTotals,
  headerLine,
  headerTitle,
  isGuestApprover,
  mayAddGuest,
  PASS_TYPES,
  passLabel,
  PAYMENT_STATUSES,
  PRIORITIES,
  priorityLabel,
  statusOf,
  type GuestLike,
} from './guestRules';
import { pdfFontsFor } from '../../documents/pdf/fontedPdf';
import { ListReadNotice } from '../../foundation/ui/readFailed';
import { useRecordsRead } from '../../app/sync/useFirstPullPending';

type Guest = GuestLike & Record<string, unknown>;

interface GuestForm {
  guest_name: string;
  pass_type: string;
  priority: string;
  plus_ones: string;
  payment_status: string;
  contact_email: string;
  contact_phone: string;
  notes: string;
  visibility: VisibilityChange;
}

const STATUS_TONES: Record<string, string> = {
  yellow: 'bg-amber-500/15 text-amber-300 light:text-amber-700',
  green: 'bg-emerald-500/15 text-emerald-300 light:text-emerald-700',
  blue: 'bg-sky-500/15 text-sky-300 light:text-sky-700',
  red: 'bg-red-500/15 text-red-300 light:text-red-700',
  grey: 'bg-muted text-muted-foreground',
};
const pill = 'rounded-full px-2 py-0.5 text-xs font-medium';
const errorText = (error: unknown) => (error instanceof Error ? error.message : String(error));
const emptyForm = (): GuestForm => ({ guest_name: '', pass_type: 'guest_list', priority: 'normal', plus_ones: '0', payment_status: 'comp', contact_email: '', contact_phone: '', notes: '', visibility: { visibility_mode: 'everyone', visible_user_ids: [] } });
const visibilityOfEmails = (list: unknown, users: readonly { id: string; email?: string | null }[]): VisibilityChange => {
  const restricted = Array.isArray(list) && list.length > 0;
  const ids = restricted ? users.filter((user) => !!user.email && admitsEmail(list, user.email)).map((user) => user.id) : [];
  return ids.length > 0 ? { visibility_mode: 'selected_users', visible_user_ids: ids } : { visibility_mode: 'everyone', visible_user_ids: [] };
};
const sameEmail = (a: unknown, b: string | null | undefined) => !!b && typeof a === 'string' && a.trim().toLowerCase() === b.trim().toLowerCase();

export interface GuestListSectionProps extends DaySectionProps {
  tourName: string;
  dayName: string;
  dayDate: string;
}

export function GuestListSection({ services, tourId, venueId, lightMode, currentUser, allUsers, userPermission, tourName, dayName, dayDate }: GuestListSectionProps) {
  const queryClient = useQueryClient();
  const { confirm } = useConfirm();
  const key = ['guestList', tourId, venueId];
  const limitKey = ['guestListLimit', tourId, venueId];
  const entries = useQuery({
    queryKey: key,
    queryFn: async () => (await services.records.GuestListEntry.filter({ tour_id: tourId, venue_id: venueId }, undefined, 200)) as Guest[],
    refetchInterval: 15_000,
    staleTime: 0,
  });
  const read = useRecordsRead(entries, 'guest_list_entries');
  const limits = useQuery({
    queryKey: limitKey,
    queryFn: async () => (await services.records.GuestListLimit.filter({ tour_id: tourId, venue_id: venueId }, undefined, 1)) as Guest[],
  });
  const [form, setForm] = useState<GuestForm | null>(null);
  const [editing, setEditing] = useState<Guest | null>(null);
  const [limitText, setLimitText] = useState<string | null>(null);
  const approver = isGuestApprover(userPermission, currentUser);
  const isEditor = editsDaySheets(userPermission);
  const email = currentUser.email ?? null;
  const shown = (entries.data ?? []).filter((guest) => admitsEmail(guest.visible_to, email));
  const totals = guestTotals(shown);
  const limit = guestLimit((limits.data ?? []) as { max_guests?: number | null }[]);

  const refreshSoon = () => window.setTimeout(() => void queryClient.invalidateQueries({ queryKey: key }), 1500);
  const snapshot = () => queryClient.getQueryData<Guest[]>(key) ?? [];
  const putList = (list: Guest[]) => queryClient.setQueryData<Guest[]>(key, list);

  const change = async (guest: Guest, changes: Partial<Guest>) => {
    const before = snapshot();
    putList(before.map((entry) => (entry.id === guest.id ? { ...entry, ...changes } : entry)));
    try {
      await services.records.GuestListEntry.update(guest.id, changes);
    } catch (error) {
      console.error('[GuestListSection] Failed to update guest:', errorText(error));
      putList(before);
    }
  };

  const remove = async (guest: Guest) => {
    if (!(await confirm({ title: 'Delete Guest', message: 'Delete this guest?', confirmText: 'Delete', cancelText: 'Cancel', destructive: true }))) return;
    const before = snapshot();
    putList(before.filter((entry) => entry.id !== guest.id));
    try {
      await services.records.GuestListEntry.delete(guest.id);
    } catch (error) {
      console.error('[GuestListSection] Failed to delete guest:', errorText(error));
      putList(before);
    }
  };

  const save = async () => {
    if (!form || !form.guest_name.trim() || !visibilityIsComplete(form.visibility)) return;
    const fields = {
      guest_name: form.guest_name.trim(),
      pass_type: form.pass_type,
      priority: form.priority,
      plus_ones: Number.parseInt(form.plus_ones, 10) || 0,
      payment_status: form.payment_status,
      contact_email: form.contact_email,
      contact_phone: form.contact_phone,
      notes: form.notes,
      visible_to: form.visibility.visibility_mode === 'selected_users' ? emailsOf(form.visibility.visible_user_ids, allUsers) : [],
    };
    const target = editing;
    setForm(null);
    setEditing(null);
    if (target) {
      await change(target, fields);
      return;
    }
    const record = { tour_id: tourId, venue_id: venueId, ...fields, requested_by: email, status: approver ? 'confirmed' : 'pending' };
    const temporary = 'temp-' + Date.now();
    const before = snapshot();
    putList([...before, { id: temporary, ...record }]);
    try {
      const created = (await services.records.GuestListEntry.create({ id: crypto.randomUUID(), ...record })) as Guest;
      queryClient.setQueryData<Guest[]>(key, (list = []) => list.map((entry) => (entry.id === temporary ? created : entry)));
    } catch (error) {
      console.error('[GuestListSection] Failed to add guest:', errorText(error));
      putList(before);
    } finally {
      refreshSoon();
    }
  };

  const saveLimit = async () => {
    const value = Number.parseInt(limitText ?? '', 10);
    setLimitText(null);
    if (!Number.isFinite(value) || value === limit) return;
    const existing = (limits.data ?? [])[0];
    if (existing) await services.records.GuestListLimit.update(existing.id, { max_guests: value });
    else await services.records.GuestListLimit.create({ id: crypto.randomUUID(), tour_id: tourId, venue_id: venueId, max_guests: value });
    await queryClient.invalidateQueries({ queryKey: limitKey });
  };

  // The file of one export: its name, a save through the export path, and its bytes for the share sheet.
  const exportFile = async (kind: 'pdf' | 'csv') => {
    const fileName = guestFileName(tourName || 'Tour', dayName || 'Venue', kind);
    const exportedAt = new Date().toLocaleString();
    if (kind === 'pdf') {
      const pdf = guestListPdf({ guests: shown, tourName, dayName, dayDate: dayDate ? new Date(dayDate + 'T00:00:00').toLocaleDateString() : '', totals, limit, exportedAt }, await pdfFontsFor(shown, tourName, dayName));
      return { fileName, save: () => savePdf(pdf, fileName), file: () => new File([pdf.output('arraybuffer')], fileName, { type: PDF_MIME_TYPE }) };
    }
    const csv = guestListCsv(shown, exportedAt);
    return { fileName, save: () => saveCsv(csv, fileName), file: () => new File([csv], fileName, { type: CSV_MIME_TYPE }) };
  };

  const exportAs = async (kind: 'pdf' | 'csv') => {
    try {
      const saved = await runExport(kind === 'pdf' ? 'Generating PDF...' : 'Generating CSV...', async () => {
        const { fileName, save } = await exportFile(kind);
        return (await save()) ? fileName : null;
      });
      if (saved) toast('Guest list downloaded', { description: saved });
    } catch (error) {
      console.error('[GuestListSection] Export failed:', errorText(error));
      toast.error('Download failed', { description: 'Please try again.' });
    }
  };

  const shareAs = async (kind: 'pdf' | 'csv') => {
    const tour = tourName || 'Tour';
    const day = dayName || 'Venue';
    try {
      const { fileName, save, file } = await exportFile(kind);
      const outcome = await shareOrSave(file(), { title: 'Guest List - ' + tour + ' - ' + day, text: 'Guest list for ' + tour + ' at ' + day }, save);
      if (outcome === 'saved') toast('Guest list downloaded', { description: fileName });
    } catch (error) {
      console.error('[GuestListSection] Share failed:', errorText(error));
      toast.error('Failed to share guest list. Please try again.');
    }
  };

  const formView = form && (
    <div data-testid="guest-form" className="space-y-3 rounded-xl border border-border p-3">
      <TextField id="guest-name" label="Guest Name *" value={form.guest_name} onChange={(guest_name) => setForm({ ...form, guest_name })} />
      <div className="grid grid-cols-2 gap-2">
        <SelectField id="guest-pass" label="Pass Type" value={form.pass_type} options={PASS_TYPES} onChange={(pass_type) => setForm({ ...form, pass_type })} />
        <SelectField id="guest-priority" label="Priority" value={form.priority} options={PRIORITIES} onChange={(priority) => setForm({ ...form, priority })} />
        <TextField id="guest-plus-ones" label="+1s" type="number" value={form.plus_ones} onChange={(plus_ones) => setForm({ ...form, plus_ones })} />
        <SelectField id="guest-payment" label="Payment" value={form.payment_status} options={PAYMENT_STATUSES} onChange={(payment_status) => setForm({ ...form, payment_status })} />
        <TextField id="guest-email" label="Email" type="email" value={form.contact_email} onChange={(contact_email) => setForm({ ...form, contact_email })} />
        <TextField id="guest-phone" label="Phone" type="tel" value={form.contact_phone} onChange={(contact_phone) => setForm({ ...form, contact_phone })} />
      </div>
      <div className="space-y-1">
        <Label>Notes</Label>
        <RichTextEditor value={form.notes} onChange={(notes) => setForm({ ...form, notes })} placeholder="Additional notes..." lightMode={lightMode} />
      </div>
      <VisibilitySelector visibilityMode={form.visibility.visibility_mode} visibleUserIds={form.visibility.visible_user_ids} onChange={(visibility) => setForm({ ...form, visibility })} selectableUsers={selectableUsersOf(allUsers)} lightMode={lightMode} />
      <div className="flex justify-end gap-2">
        <Button variant="secondary" size="sm" onClick={() => (setForm(null), setEditing(null))}>
          Cancel
        </Button>
        <Button size="sm" disabled={!form.guest_name.trim()} onClick={() => void save()}>
          {editing ? 'Update Guest' : approver ? 'Add & Confirm' : 'Submit for Approval'}
        </Button>
      </div>
    </div>
  );

  return (
    <section data-testid="guest-list-section" aria-label="Guest List" className="rounded-2xl border border-border bg-surface p-4">
      <div className="mb-3 flex flex-wrap items-start justify-between gap-2">
        <div>
          <h2 className="font-semibold text-foreground">{headerTitle(totals, limit)}</h2>
          <p className="text-xs text-muted-foreground">{headerLine(totals)}</p>
        </div>
        <div className="flex flex-wrap items-center gap-2">
          {isEditor && (
            <label className="flex w-32 items-center gap-1 text-sm text-foreground">
              Max:
              <Input aria-label="Max guests" className="h-8 w-20" type="number" value={limitText ?? String(limit)} onChange={(event) => setLimitText(event.target.value)} onBlur={() => void saveLimit()} />
            </label>
          )}
          <DropdownMenu>
            <DropdownMenuTrigger asChild>
              <Button variant="secondary" size="sm">
                <Share2 className="mr-1 h-4 w-4" aria-hidden="true" />
                Share
              </Button>
            </DropdownMenuTrigger>
            <DropdownMenuContent>
              <DropdownMenuItem onSelect={() => void shareAs('pdf')}> Share as PDF</DropdownMenuItem>
              <DropdownMenuItem onSelect={() => void shareAs('csv')}> Share as spreadsheet</DropdownMenuItem>
            </DropdownMenuContent>
          </DropdownMenu>
          <DropdownMenu>
            <DropdownMenuTrigger asChild>
              <Button variant="secondary" size="sm">
                <Download className="mr-1 h-4 w-4" aria-hidden="true" />
                Download
              </Button>
            </DropdownMenuTrigger>
            <DropdownMenuContent>
              <DropdownMenuItem onSelect={() => void exportAs('pdf')}> Download PDF</DropdownMenuItem>
              <DropdownMenuItem onSelect={() => void exportAs('csv')}> Download spreadsheet</DropdownMenuItem>
            </DropdownMenuContent>
          </DropdownMenu>
          {!form && (
            <Button size="sm" disabled={!mayAddGuest(approver, totals, limit)} onClick={() => setForm(emptyForm())}>
              <Plus className="mr-1 h-4 w-4" aria-hidden="true" />
              Add Guest
            </Button>
          )}
        </div>
      </div>
      {formView}
      {shown.length === 0 ? <ListReadNotice read={read} loadingText="Loading guests..." what="the guest list" /> : null}
      {read.state === 'ready' && shown.length === 0 && !form ? (
        <p className="text-sm text-muted-foreground">No guests yet</p>
      ) : (
        <ul className="mt-2 space-y-2">
          {shown.map((guest) => {
            const status = statusOf(guest.status);
            const mine = sameEmail(guest.requested_by, email);
            const plusOnes = Number(guest.plus_ones) || 0;
            return (
              <li key={guest.id} data-testid="guest-row" className="rounded-lg border border-border bg-surface-raised p-3 text-sm">
                <div className="flex items-start justify-between gap-2">
                  <div className="min-w-0 space-y-1">
                    <p className="font-medium text-foreground">
                      {guest.guest_name}
                      {plusOnes > 0 && ' +' + plusOnes}
                    </p>
                    <div className="flex flex-wrap items-center gap-1">
                      <span className={cn(pill, 'bg-primary/15 text-primary')}>{passLabel(guest.pass_type)}</span>
                      {(guest.priority ?? 'normal') !== 'normal' && <span className={cn(pill, 'bg-muted text-foreground')}>{priorityLabel(guest.priority)}</span>}
                      <span className={cn(pill, STATUS_TONES[status.colour])}>{status.label}</span>
                      {guest.payment_status && guest.payment_status !== 'comp' && <span className="text-xs text-muted-foreground">{'· ' + (guest.payment_status === 'paid' ? 'Paid' : 'Payment Pending')}</span>}
                    </div>
                    {guest.contact_email && (
                      <a className="flex items-center gap-1 text-primary hover:underline" href={'mailto:' + guest.contact_email}>
                        <Mail className="h-3.5 w-3.5 shrink-0" aria-hidden="true" />
                        <WithWrapPoints text={guest.contact_email} />
                      </a>
                    )}
                    <PhoneActionsMenu phone={guest.contact_phone} />
                    {guest.notes && <RichTextDisplay content={guest.notes} />}
                    {guest.requested_by && <p className="text-xs text-muted-foreground">{'Requested by ' + guest.requested_by}</p>}
                  </div>
                  {(isEditor || approver || mine) && (
                    <div className="flex shrink-0 flex-wrap items-center justify-end">
                      {approver && status.value === 'pending' && (
                        <>
                          <Button variant="ghost" size="sm" onClick={() => void change(guest, { status: 'confirmed' })}>
                            <Check className="mr-1 h-4 w-4" aria-hidden="true" />
                            Confirm
                          </Button>
                          <Button variant="ghost" size="sm" onClick={() => void change(guest, { status: 'declined' })}>
                            <X className="mr-1 h-4 w-4" aria-hidden="true" />
                            Decline
                          </Button>
                        </>
                      )}
                      {approver && guest.status === 'confirmed' && (
                        <Button variant="ghost" size="sm" onClick={() => void change(guest, { status: 'collected' })}>
                          Collected
                        </Button>
                      )}
                      {(approver || mine) && (
                        <EditDeleteButtons
                          onEdit={() => {
                            if (!approver && status.value !== 'pending') return;
                            setEditing(guest);
                            setForm({
                              guest_name: guest.guest_name ?? '',
                              pass_type: guest.pass_type ?? 'guest_list',
                              priority: guest.priority ?? 'normal',
                              plus_ones: String(plusOnes),
                              payment_status: guest.payment_status ?? 'comp',
                              contact_email: guest.contact_email ?? '',
                              contact_phone: guest.contact_phone ?? '',
                              notes: guest.notes ?? '',
                              visibility: visibilityOfEmails(guest.visible_to, allUsers),
                            });
                          }}
                          onDelete={() => void remove(guest)}
                        />
                      )}
                    </div>
                  )}
                </div>
              </li>
            );
          })}
        </ul>
      )}
    </section>
  );
}
