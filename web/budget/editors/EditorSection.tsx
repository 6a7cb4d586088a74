// The frame of one editor: its heading with the section's total, the add button, the form and the rows.
import { Plus } from 'lucide-react';
import type { ReactNode } from 'react';
import { Button } from '../../foundation/ui/button';
import { Input } from '../../foundation/ui/input';
import { Label } from '../../foundation/ui/label';
import { sumDecimals, toDecimal } from '../money';
import { pounds } from '../model/display';
import { textAreaClass } from './fieldStyles';

interface SectionProps {
  title: string;
  lines: readonly { total_cost?: number | null }[];
  addLabel: string;
  emptyText: string;
  canEdit: boolean;
  formOpen: boolean;
  onAdd(): void;
  form: ReactNode;
  children: ReactNode;
}

export function EditorSection({ title, lines, addLabel, emptyText, canEdit, formOpen, onAdd, form, children }: SectionProps) {
  const total = sumDecimals(lines.map((l) => toDecimal(l.total_cost)));
  return (
    <div className="space-y-3" aria-label={title}>
      <div className="flex flex-wrap items-center justify-between gap-2">
        <div>
          <h3 className="text-base font-semibold">{title}</h3>
          <p className="text-sm text-muted-foreground">Total Budget: {pounds(total)}</p>
        </div>
        {canEdit && !formOpen ? (
          <Button type="button" size="sm" onClick={onAdd}>
            <Plus className="h-4 w-4" /> {addLabel}
          </Button>
        ) : null}
      </div>
      {formOpen ? form : null}
      {lines.length === 0 && !formOpen ? <p className="text-sm text-muted-foreground">{emptyText}</p> : null}
      <div className="space-y-2">{children}</div>
    </div>
  );
}

/** A labelled input of a line form; numbers are kept as typed text and read exactly on save. */
export function Field({ label, value, onChange, type = 'text', step, placeholder, required }: {
  label: string;
  value: string;
  onChange(value: string): void;
  type?: string;
  step?: string;
  placeholder?: string;
  required?: boolean;
}) {
  const id = `field-${label.replace(/[^a-z0-9]+/gi, '-').toLowerCase()}`;
  return (
    <div className="space-y-1">
      <Label htmlFor={id}>{label}</Label>
      <Input id={id} type={type} step={step} placeholder={placeholder} required={required} value={value} onChange={(e) => onChange(e.target.value)} />
    </div>
  );
}

export function FormActions({ editing, onCancel, onSave, disabled }: { editing: boolean; onCancel(): void; onSave(): void; disabled?: boolean }) {
  return (
    <div className="flex justify-end gap-2">
      <Button type="button" variant="outline" onClick={onCancel}>
        Cancel
      </Button>
      <Button type="button" disabled={disabled} onClick={onSave}>
        {editing ? 'Update' : 'Add'}
      </Button>
    </div>
  );
}

export const formBoxClass = 'space-y-3 rounded-lg border border-border bg-surface-raised p-4';

/** A stored number as form text ("" for none). */
export const asText = (value: unknown): string => (value === null || value === undefined ? '' : String(value));

/** The order of a new line: one past the highest of the list (0 for the first). */
export function nextOrder(lines: readonly { order?: number | null }[]): number {
  return lines.length === 0 ? 0 : Math.max(...lines.map((l) => Number(l.order) || 0)) + 1;
}

/** The free-text notes of a line form. */
export function NotesField({ value, onChange }: { value: string; onChange(value: string): void }) {
  return <textarea className={textAreaClass} aria-label="Notes" placeholder="Notes" value={value} onChange={(e) => onChange(e.target.value)} />;
}
