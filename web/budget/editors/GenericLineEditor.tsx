// The editor of one budget-item category (per diems, airfares, production, misc and custom categories).
import { formatDateSafe } from '../../foundation/dateUtils';
import { pounds } from '../model/display';
import { budgetItemFigures, storedQuantity } from '../model/lineFormulas';
import type { BudgetItemLine } from '../model/records';
import { vatDescription, vatTreatmentOf } from '../model/vat';
import { type EditorProps, sharedRowProps } from './editorProps';
import { useLineForm } from './useLineForm';
import { EditorSection, Field, FormActions, NotesField, asText, formBoxClass, nextOrder } from './EditorSection';
import { SortableLines, orderWriter } from './SortableLines';
import { LineRow } from './LineRow';
import { VatSelect } from './VatSelect';

interface Props extends EditorProps<BudgetItemLine> {
  category: string;
  title: string;
}

const EMPTY = { description: '', quantity: '1', unit_cost: '', date: '', vat_treatment: 'no_vat', notes: '' };

export function GenericLineEditor(props: Props) {
  const { open, editing, form, set, add, edit, close } = useLineForm<typeof EMPTY, BudgetItemLine>(EMPTY);
  const figures = budgetItemFigures(form);
  const canEdit = Boolean(props.callbacks);
  const row = sharedRowProps(props);

  const save = () => {
    if (!form.description.trim() || !props.callbacks) return;
    const record = {
      category: props.category,
      description: form.description.trim(),
      quantity: storedQuantity(form.quantity),
      unit_cost: Number(form.unit_cost) || 0,
      vat_treatment: vatTreatmentOf(form.vat_treatment),
      date: form.date || null,
      notes: form.notes,
      vat_amount: figures.vat.toNumber(),
      total_cost: figures.total.toNumber(),
      order: editing ? editing.order : nextOrder(props.lines),
    };
    if (editing) void props.callbacks.onUpdate(editing.id, record);
    else void props.callbacks.onAdd(record);
    close();
  };

  const formView = (
    <div className={formBoxClass}>
      <Field label="Description *" value={form.description} onChange={set('description')} placeholder="e.g., Flight from London to New York" required />
      <div className="grid gap-3 sm:grid-cols-3">
        <Field label="Quantity" type="number" step="0.01" value={form.quantity} onChange={set('quantity')} />
        <Field label="Unit Cost (£)" type="number" step="0.01" value={form.unit_cost} onChange={set('unit_cost')} />
        <Field label="Date" type="date" value={form.date} onChange={set('date')} />
      </div>
      <VatSelect value={form.vat_treatment} onChange={set('vat_treatment')} />
      {form.quantity && form.unit_cost ? (
        <p className="text-sm">
          Calculated Total: <strong>{pounds(figures.total)}</strong>
          {figures.vat.isPositive() ? <> · VAT Amount: {pounds(figures.vat)}</> : null}
        </p>
      ) : null}
      <NotesField value={form.notes} onChange={set('notes')} />
      <FormActions editing={Boolean(editing)} onCancel={close} onSave={save} disabled={!form.description.trim()} />
    </div>
  );

  return (
    <EditorSection
      title={props.title}
      lines={props.lines}
      addLabel="Add Item"
      emptyText="No items added yet"
      canEdit={canEdit}
      formOpen={open}
      onAdd={add}
      form={formView}
    >
      <SortableLines listId={`lines-${props.category}`} lines={props.lines} onReorder={orderWriter(props.callbacks)}>
        {(line, handle) => (
        <LineRow
          key={line.id}
          dragHandle={handle}
          {...row}
          lineType="budget_line_item"
          line={line}
          description={line.description ?? ''}
          onEdit={() => {
            edit(line, {
              description: line.description ?? '',
              quantity: asText(line.quantity),
              unit_cost: asText(line.unit_cost),
              date: line.date ?? '',
              vat_treatment: vatTreatmentOf(line.vat_treatment),
              notes: line.notes ?? '',
            });
          }}
          onDelete={() => void props.callbacks?.onDelete(line.id)}
        >
          <div className="font-medium">{line.description}</div>
          <div className="text-muted-foreground">
            {asText(line.quantity) || '1'} × {pounds(line.unit_cost)}
            {line.date ? ` • ${formatDateSafe(line.date, 'P')}` : ''}
          </div>
          {vatDescription(line.vat_treatment, line.vat_amount) ? <div className="text-xs text-muted-foreground">{vatDescription(line.vat_treatment, line.vat_amount)}</div> : null}
          {line.notes ? <div className="text-xs text-muted-foreground">{line.notes}</div> : null}
        </LineRow>
        )}
      </SortableLines>
    </EditorSection>
  );
}
