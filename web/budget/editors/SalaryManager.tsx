// The salary editor: one line per crew member, with its per-diem and airfare companion lines.
import { useState } from 'react';
import { appClient } from '../../app/wiring/appClient';
import { toDecimal } from '../money';
import { pounds } from '../model/display';
import { perDiemTotal, salaryTotal } from '../model/lineFormulas';
import type { BudgetItemLine, SalaryLine } from '../model/records';
import { storedScenarioId } from '../model/scenarioLines';
import { type EditorProps, sharedRowProps } from './editorProps';
import { useLineForm } from './useLineForm';
import { EditorSection, Field, FormActions, NotesField, asText, formBoxClass, nextOrder } from './EditorSection';
import { SortableLines, orderWriter } from './SortableLines';
import { LineRow } from './LineRow';
import { AUTO_AIRFARE_KEY, AUTO_PER_DIEM_KEY, airfareDescription, airfareLine, perDiemDescription, perDiemLine, rememberedChoice } from './salaryCompanions';

interface Props extends EditorProps<SalaryLine> {
  onPerDiemChanged(): void;
}

const EMPTY = {
  crew_name: '', role: '', show_day_rate: '', number_of_show_days: '', travel_day_rate: '', number_of_travel_days: '', per_diem_rate: '', notes: '',
};

export function SalaryManager(props: Props) {
  const { open, editing, form, set, add, edit, close } = useLineForm<typeof EMPTY, SalaryLine>(EMPTY);
  const [withPerDiem, setWithPerDiem] = useState(() => rememberedChoice(AUTO_PER_DIEM_KEY));
  const [withAirfare, setWithAirfare] = useState(() => rememberedChoice(AUTO_AIRFARE_KEY));
  const canEdit = Boolean(props.callbacks);
  const total = salaryTotal(form);
  const row = sharedRowProps(props);

  const companionsOf = async (crewName: string) => {
    const rows = (await appClient.entities.BudgetLineItem.filter({ tour_id: props.tourId })) as BudgetItemLine[];
    const inScenario = rows.filter((r) => (r.scenario_id || null) === storedScenarioId(props.scenarioId));
    return {
      perDiem: inScenario.find((r) => r.category === 'per_diems' && r.description === perDiemDescription(crewName)) ?? null,
      airfare: inScenario.find((r) => r.category === 'airfares_ground_transport' && r.description === airfareDescription(crewName)) ?? null,
    };
  };


  const save = async () => {
    const crewName = form.crew_name.trim();
    if (!crewName || !props.callbacks) return;
    const record = {
      crew_name: crewName,
      role: form.role,
      notes: form.notes,
      show_day_rate: Number(form.show_day_rate) || 0,
      number_of_show_days: Number(form.number_of_show_days) || 0,
      travel_day_rate: Number(form.travel_day_rate) || 0,
      number_of_travel_days: Number(form.number_of_travel_days) || 0,
      per_diem_rate: Number(form.per_diem_rate) || 0,
      total_cost: total.toNumber(),
      order: editing ? editing.order : nextOrder(props.lines),
    };
    const wasEditing = editing;
    const perDiem = perDiemLine(crewName, form.number_of_show_days, form.number_of_travel_days, form.per_diem_rate);
    close();
    const companion = (fields: Record<string, unknown>) =>
      appClient.entities.BudgetLineItem.create({ ...fields, tour_id: props.tourId, scenario_id: storedScenarioId(props.scenarioId), vat_treatment: 'no_vat', vat_amount: 0 });
    if (wasEditing) {
      await props.callbacks.onUpdate(wasEditing.id, record);
      const existing = await companionsOf(crewName);
      if (withPerDiem) {
        if (existing.perDiem) await appClient.entities.BudgetLineItem.update(existing.perDiem.id, perDiem);
        else await companion(perDiem);
      }
      if (withAirfare && !existing.airfare) await companion(airfareLine(crewName));
    } else {
      localStorage.setItem(AUTO_PER_DIEM_KEY, String(withPerDiem));
      localStorage.setItem(AUTO_AIRFARE_KEY, String(withAirfare));
      await props.callbacks.onAdd(record);
      if (withPerDiem) await companion(perDiem);
      if (withAirfare) await companion(airfareLine(crewName));
    }
    props.onPerDiemChanged();
  };

  const openEdit = (line: SalaryLine) => {
    edit(line, {
      crew_name: line.crew_name ?? '',
      role: line.role ?? '',
      show_day_rate: asText(line.show_day_rate),
      number_of_show_days: asText(line.number_of_show_days),
      travel_day_rate: asText(line.travel_day_rate),
      number_of_travel_days: asText(line.number_of_travel_days),
      per_diem_rate: asText(line.per_diem_rate),
      notes: line.notes ?? '',
    });
    companionsOf(line.crew_name ?? '')
      .then((found) => {
        setWithPerDiem(Boolean(found.perDiem));
        setWithAirfare(Boolean(found.airfare));
      })
      .catch((error: unknown) => console.warn('[SalaryManager] could not check related lines:', error));
  };

  const formView = (
    <div className={formBoxClass}>
      <div className="grid gap-3 sm:grid-cols-2">
        <Field label="Crew Name *" value={form.crew_name} onChange={set('crew_name')} required />
        <Field label="Role/Position" value={form.role} onChange={set('role')} placeholder="e.g., Tour Manager, Sound Engineer" />
        <Field label="Show Day Rate (£)" type="number" step="0.01" value={form.show_day_rate} onChange={set('show_day_rate')} />
        <Field label="Number of Show Days" type="number" step="0.5" value={form.number_of_show_days} onChange={set('number_of_show_days')} />
        <Field label="Travel Day Rate (£)" type="number" step="0.01" value={form.travel_day_rate} onChange={set('travel_day_rate')} />
        <Field label="Number of Travel Days" type="number" step="0.5" value={form.number_of_travel_days} onChange={set('number_of_travel_days')} />
        <Field label="Per Diem Rate (£/day)" type="number" step="0.01" value={form.per_diem_rate} onChange={set('per_diem_rate')} placeholder="Daily per diem allowance" />
      </div>
      {form.per_diem_rate ? (
        <p className="text-sm text-muted-foreground">Total per diems: {pounds(perDiemTotal(form.per_diem_rate, form.number_of_show_days, form.number_of_travel_days))}</p>
      ) : null}
      <fieldset className="space-y-1 text-sm">
        <legend className="font-medium">{editing ? 'Related budget lines' : 'Also add for this crew member'}</legend>
        <label className="flex items-center gap-2">
          <input type="checkbox" checked={withPerDiem} onChange={(e) => setWithPerDiem(e.target.checked)} /> Per diem line item
        </label>
        <label className="flex items-center gap-2">
          <input type="checkbox" checked={withAirfare} onChange={(e) => setWithAirfare(e.target.checked)} /> Airfare line item
        </label>
      </fieldset>
      <p className="text-sm">
        Calculated Total: <strong>{pounds(total)}</strong>
      </p>
      <NotesField value={form.notes} onChange={set('notes')} />
      <FormActions editing={Boolean(editing)} onCancel={close} onSave={() => void save()} disabled={!form.crew_name.trim()} />
    </div>
  );

  return (
    <EditorSection title="Salaries" lines={props.lines} addLabel="Add Crew Member" emptyText="No crew members added yet" canEdit={canEdit} formOpen={open} onAdd={add} form={formView}>
      <SortableLines listId={'lines-salaries'} lines={props.lines} onReorder={orderWriter(props.callbacks)}>
        {(line, handle) => (
        <LineRow
          key={line.id}
          dragHandle={handle}
          {...row}
          lineType="salary"
          line={line}
          description={line.role ? `${line.crew_name} - ${line.role}` : (line.crew_name ?? '')}
          onEdit={() => openEdit(line)}
          onDelete={() => void props.callbacks?.onDelete(line.id)}
        >
          <div className="font-medium">{line.crew_name}</div>
          {line.role ? <div className="text-muted-foreground">{line.role}</div> : null}
          <div className="text-xs text-muted-foreground">
            Show Days: {asText(line.number_of_show_days) || '0'} × {pounds(line.show_day_rate)} = {pounds(toDecimal(line.show_day_rate).mul(toDecimal(line.number_of_show_days)))}
          </div>
          <div className="text-xs text-muted-foreground">
            Travel Days: {asText(line.number_of_travel_days) || '0'} × {pounds(line.travel_day_rate)} = {pounds(toDecimal(line.travel_day_rate).mul(toDecimal(line.number_of_travel_days)))}
          </div>
          {line.notes ? <div className="text-xs text-muted-foreground">{line.notes}</div> : null}
        </LineRow>
        )}
      </SortableLines>
    </EditorSection>
  );
}
