// Small form pieces the artist dialogs share.
import type { ReactNode } from 'react';
import { Label } from '../../foundation/ui/label';

export const selectClass = 'flex h-10 w-full rounded-lg border border-border bg-input px-3 text-sm text-foreground';
export const textareaClass =
  'min-h-20 w-full rounded-lg border border-border bg-input px-3 py-2 text-sm text-foreground placeholder:text-muted-foreground';

/** A labelled field; the label names the control by its id. */
export function Field({ id, label, children, className }: { id: string; label: string; children: ReactNode; className?: string }) {
  return (
    <div className={`flex flex-col gap-1.5 ${className ?? ''}`}>
      <Label htmlFor={id}>{label}</Label>
      {children}
    </div>
  );
}

export function Check({ label, checked, onChange, disabled }: { label: string; checked: boolean; onChange: (checked: boolean) => void; disabled?: boolean }) {
  return (
    <label className="flex items-center gap-2 text-sm">
      <input type="checkbox" className="h-4 w-4 accent-primary" checked={checked} disabled={disabled} onChange={(event) => onChange(event.target.checked)} />
      {label}
    </label>
  );
}

export { errorText as errorMessage } from '../pageParts';
