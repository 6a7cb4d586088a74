// The accommodation editor: single nights, date ranges (one line per night) and consolidated groups listed
// as one row.
import { useState } from 'react';
import { Button } from '../../foundation/ui/button';
import { formatDateSafe } from '../../foundation/dateUtils';
import { sumDecimals, toDecimal } from '../money';
import { pounds } from '../model/display';
import { lineActual } from '../model/lineActual';
import { accommodationFigures } from '../model/lineFormulas';
import type { AccommodationLine } from '../model/records';
import { vatDescription, vatTreatmentOf } from '../model/vat';
import { nightsOfRange, regroupNights } from './accommodationNights';
import { type EditorProps, sharedRowProps } from './editorProps';
import { useLineForm } from './useLineForm';
import { EditorSection, Field, FormActions, NotesField, asText, formBoxClass, nextOrder } from './EditorSection';
import { LineRow, Variance } from './LineRow';
import { reorderedGroupOrders } from './lineOrder';
import { SortableLines, orderWriter } from './SortableLines';
import { VatSelect } from './VatSelect';

type Props = EditorProps<AccommodationLine>;

const EMPTY = { date: '', start: '', end: '', location: '', hotel_name: '', number_of_rooms: '', rate_per_room: '', vat_treatment: 'no_vat', notes: '' };
const plural = (n: number, word: string) => `${n} ${word}${n === 1 ? '' : 's'}`;

type Entry = { kind: 'line'; id: string; line: AccommodationLine } | { kind: 'group'; id: string; lines: AccommodationLine[] };

const linesOfEntry = (entry: Entry): AccommodationLine[] => (entry.kind === 'group' ? entry.lines : [entry.line]);

/** Consolidated groups become one entry (where their first line stands); other lines stay one by one. */
function entriesOf(lines: readonly AccommodationLine[]): Entry[] {
  const entries: Entry[] = [];
  const groups = new Map<string, AccommodationLine[]>();
  for (const line of lines) {
    if (line.is_consolidated && line.bulk_group_id) {
      const group = groups.get(line.bulk_group_id);
      if (group) group.push(line);
      else {
        const created = [line];
        groups.set(line.bulk_group_id, created);
        entries.push({ kind: 'group', id: line.bulk_group_id, lines: created });
      }
    } else entries.push({ kind: 'line', id: line.id, line });
  }
  for (const entry of entries) if (entry.kind === 'group') entry.lines.sort((a, b) => (a.date ?? '').localeCompare(b.date ?? ''));
  return entries;
}

export function AccommodationEditor(props: Props) {
  const [editingGroup, setEditingGroup] = useState<AccommodationLine[] | null>(null);
  const [useRange, setUseRange] = useState(false);
  const [consolidate, setConsolidate] = useState(true);
  const lineForm = useLineForm<typeof EMPTY, AccommodationLine>(EMPTY);
  const { open, editing, form, set, add, edit } = lineForm;
  const canEdit = Boolean(props.callbacks);
  const figures = accommodationFigures(form);
  const row = sharedRowProps(props);
  const nights = useRange && form.start && form.end ? nightsOfRange(form.start, form.end) : [];
  const entries = entriesOf(props.lines);

  const close = () => {
    lineForm.close();
    setEditingGroup(null);
    setUseRange(false);
  };
  const common = () => ({
    location: form.location,
    hotel_name: form.hotel_name,
    number_of_rooms: Number(form.number_of_rooms) || 0,
    rate_per_room: Number(form.rate_per_room) || 0,
    vat_treatment: vatTreatmentOf(form.vat_treatment),
    notes: form.notes,
    vat_amount: figures.vat.toNumber(),
    total_cost: figures.total.toNumber(),
  });

  const save = async () => {
    const callbacks = props.callbacks;
    if (!callbacks) return;
    const fields = common();
    const group = editingGroup;
    const line = editing;
    const rangeNights = nights;
    const wantsGroup = consolidate;
    close();
    let order = nextOrder(props.lines);
    if (group) {
      const plan = regroupNights(group, rangeNights);
      for (const { line: night, date } of plan.moved) await callbacks.onUpdate(night.id, { ...fields, date });
      for (const night of plan.removed) await callbacks.onDelete(night.id);
      for (const date of plan.added) {
        await callbacks.onAdd({ ...fields, date, bulk_group_id: group[0].bulk_group_id, is_consolidated: true, order: order++ });
      }
    } else if (line) {
      await callbacks.onUpdate(line.id, { ...fields, date: form.date || null, order: line.order });
    } else if (rangeNights.length > 0) {
      const groupId = wantsGroup ? crypto.randomUUID() : null;
      for (const date of rangeNights) {
        await callbacks.onAdd({ ...fields, date, order: order++, ...(groupId ? { bulk_group_id: groupId, is_consolidated: true } : {}) });
      }
    } else {
      await callbacks.onAdd({ ...fields, date: form.date || null, order });
    }
  };

  const fillFrom = (line: AccommodationLine) => ({
    ...EMPTY,
    date: line.date ?? '',
    location: line.location ?? '',
    hotel_name: line.hotel_name ?? '',
    number_of_rooms: asText(line.number_of_rooms),
    rate_per_room: asText(line.rate_per_room),
    vat_treatment: vatTreatmentOf(line.vat_treatment),
    notes: line.notes ?? '',
  });

  const formView = (
    <div className={formBoxClass}>
      <label className="flex items-center gap-2 text-sm">
        <input type="checkbox" checked={useRange} disabled={Boolean(editingGroup) || Boolean(editing)} onChange={(e) => setUseRange(e.target.checked)} />
        Use date range (book multiple nights)
      </label>
      {useRange && !editingGroup ? (
        <label className="flex items-center gap-2 text-sm">
          <input type="checkbox" checked={consolidate} onChange={(e) => setConsolidate(e.target.checked)} /> Consolidate to one line in the budget list
        </label>
      ) : null}
      <div className="grid gap-3 sm:grid-cols-2">
        {useRange ? (
          <>
            <Field label="Start Date *" type="date" value={form.start} onChange={set('start')} required />
            <Field label="End Date *" type="date" value={form.end} onChange={set('end')} required />
          </>
        ) : (
          <Field label="Date *" type="date" value={form.date} onChange={set('date')} />
        )}
        <Field label="Location" value={form.location} onChange={set('location')} placeholder="City/Venue" />
        <Field label="Hotel Name" value={form.hotel_name} onChange={set('hotel_name')} />
        <Field label="Number of Rooms" type="number" step="0.5" value={form.number_of_rooms} onChange={set('number_of_rooms')} />
        <Field label="Rate per Room (£)" type="number" step="0.01" value={form.rate_per_room} onChange={set('rate_per_room')} />
      </div>
      <VatSelect value={form.vat_treatment} onChange={set('vat_treatment')} />
      {form.number_of_rooms && form.rate_per_room ? (
        <p className="text-sm">
          {nights.length > 0 ? `Total per night × ${nights.length} nights:` : 'Total per night:'} <strong>{pounds(figures.total)}</strong>
          {figures.vat.isPositive() ? <> · VAT Amount: {pounds(figures.vat)}</> : null}
        </p>
      ) : null}
      <NotesField value={form.notes} onChange={set('notes')} />
      <FormActions editing={Boolean(editing || editingGroup)} onCancel={close} onSave={() => void save()} disabled={useRange && nights.length === 0} />
    </div>
  );

  return (
    <EditorSection title="Accommodation" lines={props.lines} addLabel="Add Accommodation" emptyText="No accommodation added yet" canEdit={canEdit} formOpen={open} onAdd={add} form={formView}>
      <SortableLines
        listId="lines-accommodation"
        lines={entries}
        onReorder={orderWriter(props.callbacks)}
        ordersAfterMove={(from, to) => reorderedGroupOrders(entries.map(linesOfEntry), from, to)}
      >
        {(entry, handle) =>
        entry.kind === 'group' ? (
          <GroupRow
            key={entry.id}
            dragHandle={handle}
            group={entry.lines}
            {...props}
            sources={row.sources}
            canEdit={canEdit}
            onEdit={() => {
              const first = entry.lines[0];
              setEditingGroup(entry.lines);
              setUseRange(true);
              lineForm.setForm({ ...fillFrom(first), start: first.date ?? '', end: entry.lines[entry.lines.length - 1].date ?? '' });
              add();
            }}
          />
        ) : (
          <LineRow
            key={entry.line.id}
            dragHandle={handle}
            {...row}
            lineType="accommodation"
            line={entry.line}
            description={`${formatDateSafe(entry.line.date, 'MMM d', '')} - ${entry.line.hotel_name || entry.line.location || ''}`}
            onEdit={() => {
              edit(entry.line, fillFrom(entry.line));
            }}
            onDelete={() => void props.callbacks?.onDelete(entry.line.id)}
          >
            <div className="font-medium">
              {formatDateSafe(entry.line.date, 'EEE, MMM d, yyyy', 'No date')} {entry.line.location ? `• ${entry.line.location}` : ''}
            </div>
            {entry.line.hotel_name ? <div className="text-muted-foreground">{entry.line.hotel_name}</div> : null}
            <div className="text-xs text-muted-foreground">
              {plural(toDecimal(entry.line.number_of_rooms).toNumber(), 'room')} × {pounds(entry.line.rate_per_room)}
            </div>
            {vatDescription(entry.line.vat_treatment, entry.line.vat_amount) ? <div className="text-xs text-muted-foreground">{vatDescription(entry.line.vat_treatment, entry.line.vat_amount)}</div> : null}
            {entry.line.notes ? <div className="text-xs text-muted-foreground">{entry.line.notes}</div> : null}
          </LineRow>
        )
        }
      </SortableLines>
    </EditorSection>
  );
}

function GroupRow(props: Props & { group: AccommodationLine[]; sources: Parameters<typeof lineActual>[2]; canEdit: boolean; onEdit(): void; dragHandle?: React.ReactNode }) {
  const { group: lines, sources } = props;
  const first = lines[0];
  const last = lines[lines.length - 1];
  const budgeted = sumDecimals(lines.map((l) => toDecimal(l.total_cost)));
  const actual = sumDecimals(lines.map((l) => lineActual('accommodation', l.id, sources)));
  const callbacks = props.callbacks;
  return (
    <div className="rounded-lg border border-border bg-surface p-3 text-sm" data-testid="accommodation-group">
      <div className="flex flex-wrap items-start gap-3">
        {props.dragHandle}
        <div className="min-w-0 flex-1">
          <div className="font-medium">
            {formatDateSafe(first.date, 'EEE d MMM')} → {formatDateSafe(last.date, 'EEE d MMM yyyy')} {first.location ? `• ${first.location}` : ''}
          </div>
          {first.hotel_name ? <div className="text-muted-foreground">{first.hotel_name}</div> : null}
          <div className="text-xs text-muted-foreground">
            {plural(lines.length, 'night')} · {plural(toDecimal(first.number_of_rooms).toNumber(), 'room')}/night × {pounds(first.rate_per_room)}
          </div>
          {vatDescription(first.vat_treatment, first.vat_amount) ? <div className="text-xs text-muted-foreground">{vatDescription(first.vat_treatment, first.vat_amount)}</div> : null}
          {first.notes ? <div className="text-xs text-muted-foreground">{first.notes}</div> : null}
        </div>
        <div className="grid grid-cols-3 gap-4 text-right">
          <div>
            <div className="text-xs text-muted-foreground">Budgeted ({lines.length} nights)</div>
            <div className="font-medium">{pounds(budgeted)}</div>
          </div>
          <div>
            <div className="text-xs text-muted-foreground">Actual</div>
            <div className="font-medium">{pounds(actual)}</div>
          </div>
          <div>
            <div className="text-xs text-muted-foreground">Variance</div>
            <div className="font-medium">
              <Variance budgeted={budgeted.toString()} actual={actual.toString()} />
            </div>
          </div>
        </div>
      </div>
      {props.canEdit && callbacks ? (
        <div className="mt-2 flex flex-wrap gap-2">
          <Button type="button" size="sm" variant="outline" onClick={props.onEdit}>
            Edit whole group
          </Button>
          <Button type="button" size="sm" variant="outline" onClick={() => void Promise.all(lines.map((l) => callbacks.onDelete(l.id)))}>
            Delete whole group
          </Button>
          <Button type="button" size="sm" variant="outline" onClick={() => void Promise.all(lines.map((l) => callbacks.onUpdate(l.id, { is_consolidated: false })))}>
            Expand into individual nights
          </Button>
        </div>
      ) : null}
    </div>
  );
}
