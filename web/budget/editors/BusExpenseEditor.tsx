// The bus and trucking editor: each type asks for the inputs of its group (day rate, mileage, parking,
// tolls, perishables or a fixed cost); only those are stored.
import { formatDateSafe } from '../../foundation/dateUtils';
import { Label } from '../../foundation/ui/label';
import { toDecimal } from '../money';
import { BUS_EXPENSE_TYPES, busExpenseGroupOf, busExpenseTypeLabel } from '../model/busExpenseTypes';
import { pounds } from '../model/display';
import { DEFAULT_DIESEL_PRICE_PER_LITRE, busExpenseBase, busExpenseFigures, dieselCost, dieselGallons, dieselLitres } from '../model/lineFormulas';
import type { BusExpenseLine } from '../model/records';
import { vatDescription, vatTreatmentOf } from '../model/vat';
import { type EditorProps, sharedRowProps } from './editorProps';
import { useLineForm } from './useLineForm';
import { EditorSection, Field, FormActions, NotesField, asText, formBoxClass, nextOrder } from './EditorSection';
import { selectClass } from './fieldStyles';
import { SortableLines, orderWriter } from './SortableLines';
import { LineRow } from './LineRow';
import { VatSelect } from './VatSelect';

type Props = EditorProps<BusExpenseLine>;

const EMPTY = {
  expense_type: 'total_bus_hire', custom_expense_type: '', date: '', description: '', bus_day_rate: '', number_of_days: '1',
  miles_driven: '', diesel_price_per_litre: DEFAULT_DIESEL_PRICE_PER_LITRE, parking_daily_rate: '', parking_num_days: '1',
  toll_cost: '', perishables_cost: '', fixed_cost: '', vat_treatment: 'no_vat', notes: '',
};
type Form = typeof EMPTY;
const num = (value: string) => (value.trim() === '' ? null : toDecimal(value).toNumber());
const plural = (n: string, word: string) => `${n} ${word}${n === '1' ? '' : 's'}`;

/** The stored record: the type's own inputs, every other type-specific field empty. */
function recordOf(form: Form) {
  const group = busExpenseGroupOf(form.expense_type);
  const figures = busExpenseFigures(form);
  const only = (g: string, value: number | null) => (group === g ? value : null);
  return {
    expense_type: form.expense_type,
    custom_expense_type: form.expense_type === 'custom' ? form.custom_expense_type.trim() : null,
    date: form.date || null,
    description: form.description,
    bus_day_rate: only('day_rate', num(form.bus_day_rate)),
    number_of_days: only('day_rate', num(form.number_of_days)),
    miles_driven: only('mileage', num(form.miles_driven)),
    diesel_price_per_litre: only('mileage', num(form.diesel_price_per_litre)),
    calculated_diesel_cost: only('mileage', dieselCost(form.miles_driven, form.diesel_price_per_litre).toNumber()),
    parking_daily_rate: only('parking', num(form.parking_daily_rate)),
    parking_num_days: only('parking', num(form.parking_num_days)),
    parking_cost: only('parking', busExpenseBase(form).roundCents().toNumber()),
    toll_cost: only('tolls', num(form.toll_cost)),
    perishables_cost: only('perishables', num(form.perishables_cost)),
    fixed_cost: only('fixed_cost', num(form.fixed_cost)),
    vat_treatment: vatTreatmentOf(form.vat_treatment),
    vat_amount: figures.vat.toNumber(),
    total_cost: figures.total.toNumber(),
    notes: form.notes,
  };
}

function Detail({ line }: { line: BusExpenseLine }) {
  switch (busExpenseGroupOf(line.expense_type)) {
    case 'day_rate':
      return <>{pounds(line.bus_day_rate)}/day × {plural(asText(line.number_of_days) || '1', 'day')}</>;
    case 'mileage':
      return (
        <>
          {asText(line.miles_driven)} miles @ {pounds(line.diesel_price_per_litre)}/L ({dieselLitres(line.miles_driven).toFixed(1)}L used)
        </>
      );
    case 'parking':
      return <>{pounds(line.parking_daily_rate)}/day × {plural(asText(line.parking_num_days) || '1', 'day')}</>;
    case 'tolls':
      return <>Fixed cost: {pounds(line.toll_cost)}</>;
    case 'perishables':
      return <>Fixed cost: {pounds(line.perishables_cost)}</>;
    default:
      return <>Fixed cost: {pounds(line.fixed_cost)}</>;
  }
}

export function BusExpenseEditor(props: Props) {
  const { open, editing, form, set, add, edit, close } = useLineForm<typeof EMPTY, BusExpenseLine>(EMPTY);
  const canEdit = Boolean(props.callbacks);
  const group = busExpenseGroupOf(form.expense_type);
  const figures = busExpenseFigures(form);
  const row = sharedRowProps(props);

  const save = () => {
    if (!props.callbacks || (form.expense_type === 'custom' && !form.custom_expense_type.trim())) return;
    const record = { ...recordOf(form), order: editing ? editing.order : nextOrder(props.lines) };
    if (editing) void props.callbacks.onUpdate(editing.id, record);
    else void props.callbacks.onAdd(record);
    close();
  };

  const formView = (
    <div className={formBoxClass}>
      <div className="grid gap-3 sm:grid-cols-2">
        <div className="space-y-1">
          <Label htmlFor="bus-expense-type">Expense Type *</Label>
          <select id="bus-expense-type" className={selectClass} value={form.expense_type} onChange={(e) => set('expense_type')(e.target.value)}>
            {BUS_EXPENSE_TYPES.map((t) => (
              <option key={t.key} value={t.key}>
                {t.label}
              </option>
            ))}
          </select>
        </div>
        <Field label="Date" type="date" value={form.date} onChange={set('date')} />
      </div>
      <Field label="Description" value={form.description} onChange={set('description')} placeholder="e.g., Bus rental for London to Manchester" />
      {form.expense_type === 'custom' ? (
        <Field label="Custom Expense Type Name *" value={form.custom_expense_type} onChange={set('custom_expense_type')} placeholder="e.g., Equipment Transport" />
      ) : null}
      <div className="grid gap-3 sm:grid-cols-2">
        {group === 'day_rate' ? (
          <>
            <Field label="Daily Rate (£)" type="number" step="0.01" value={form.bus_day_rate} onChange={set('bus_day_rate')} />
            <Field label="Number of Days" type="number" step="0.5" value={form.number_of_days} onChange={set('number_of_days')} />
          </>
        ) : null}
        {group === 'fixed_cost' ? <Field label="Cost (£)" type="number" step="0.01" value={form.fixed_cost} onChange={set('fixed_cost')} placeholder="Total cost" /> : null}
        {group === 'perishables' ? (
          <Field label="Perishables Cost (£)" type="number" step="0.01" value={form.perishables_cost} onChange={set('perishables_cost')} placeholder="Screen wash, oil, etc." />
        ) : null}
        {group === 'mileage' ? (
          <>
            <p className="text-xs text-muted-foreground sm:col-span-2">Diesel cost is automatically calculated based on 24 MPG and the price per litre you enter</p>
            <Field label="Miles Driven" type="number" step="0.1" value={form.miles_driven} onChange={set('miles_driven')} />
            <Field label="Diesel Price per Litre (£)" type="number" step="0.01" value={form.diesel_price_per_litre} onChange={set('diesel_price_per_litre')} />
            {form.miles_driven && form.diesel_price_per_litre ? (
              <p className="text-sm sm:col-span-2">
                Gallons used (24 MPG): {dieselGallons(form.miles_driven).toFixed(2)} gal · Litres used: {dieselLitres(form.miles_driven).toFixed(2)} L
              </p>
            ) : null}
          </>
        ) : null}
        {group === 'parking' ? (
          <>
            <Field label="Daily Rate (£)" type="number" step="0.01" value={form.parking_daily_rate} onChange={set('parking_daily_rate')} />
            <Field label="Number of Days" type="number" step="1" value={form.parking_num_days} onChange={set('parking_num_days')} />
          </>
        ) : null}
        {group === 'tolls' ? <Field label="Toll Cost (£)" type="number" step="0.01" value={form.toll_cost} onChange={set('toll_cost')} /> : null}
      </div>
      <VatSelect value={form.vat_treatment} onChange={set('vat_treatment')} />
      {figures.total.isPositive() ? (
        <p className="text-sm">
          Total Cost: <strong>{pounds(figures.total)}</strong>
          {figures.vat.isPositive() ? <> · VAT Amount: {pounds(figures.vat)}</> : null}
        </p>
      ) : null}
      <NotesField value={form.notes} onChange={set('notes')} />
      <FormActions editing={Boolean(editing)} onCancel={close} onSave={save} />
    </div>
  );

  return (
    <EditorSection title="Bus and Trucking Expenses" lines={props.lines} addLabel="Add Expense" emptyText="No bus expenses added yet" canEdit={canEdit} formOpen={open} onAdd={add} form={formView}>
      <SortableLines listId={'lines-bus'} lines={props.lines} onReorder={orderWriter(props.callbacks)}>
        {(line, handle) => (
        <LineRow
          key={line.id}
          dragHandle={handle}
          {...row}
          lineType="bus_expense"
          line={line}
          description={line.description || busExpenseTypeLabel(line)}
          onEdit={() => {
            edit(line, Object.fromEntries(Object.keys(EMPTY).map((k) => [k, asText(line[k]) || EMPTY[k as keyof Form]])) as Form);
          }}
          onDelete={() => void props.callbacks?.onDelete(line.id)}
        >
          <div className="font-medium">
            {busExpenseTypeLabel(line)} {line.date ? `• ${formatDateSafe(line.date, 'MMM d, yyyy')}` : ''}
          </div>
          {line.description ? <div className="text-muted-foreground">{line.description}</div> : null}
          <div className="text-xs text-muted-foreground">
            <Detail line={line} />
          </div>
          {vatDescription(line.vat_treatment, line.vat_amount) ? <div className="text-xs text-muted-foreground">{vatDescription(line.vat_treatment, line.vat_amount)}</div> : null}
          {line.notes ? <div className="text-xs text-muted-foreground">{line.notes}</div> : null}
        </LineRow>
        )}
      </SortableLines>
    </EditorSection>
  );
}
