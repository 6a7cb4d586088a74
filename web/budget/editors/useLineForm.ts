// The state of an editor's form: closed, adding a line, or editing one; the fields as typed text.
import { useState } from 'react';

export function useLineForm<F extends Record<string, string>, L>(empty: F) {
  const [open, setOpen] = useState(false);
  const [editing, setEditing] = useState<L | null>(null);
  const [form, setForm] = useState(empty);
  return {
    open,
    editing,
    form,
    setForm,
    set: (field: keyof F) => (value: string) => setForm((current) => ({ ...current, [field]: value })),
    add: () => setOpen(true),
    edit: (line: L, values: F) => {
      setEditing(line);
      setForm(values);
      setOpen(true);
    },
    close: () => {
      setOpen(false);
      setEditing(null);
      setForm(empty);
    },
  };
}
