// Small pieces the rider tabs share: a field saved when it loses focus, a one-field question dialog, and
// the autosave hint.
import { useEffect, useState, type ReactNode } from 'react';
import { Button } from '../foundation/ui/button';
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from '../foundation/ui/dialog';
import { Input } from '../foundation/ui/input';
import { Label } from '../foundation/ui/label';
import { cn } from '../foundation/ui/cn';

export const errorText = (error: unknown) => (error instanceof Error ? error.message : String(error));

/** A text field that saves when it loses focus and its value changed; a failed save keeps what was typed. */
export function BlurField({ value, onSave, multiline, className, disabled, ...rest }: {
  value: string | null | undefined;
  onSave: (value: string) => Promise<unknown> | unknown;
  multiline?: boolean;
  className?: string;
  disabled?: boolean;
  placeholder?: string;
  'aria-label'?: string;
  id?: string;
  maxLength?: number;
}) {
  const stored = value ?? '';
  const [text, setText] = useState(stored);
  useEffect(() => setText(stored), [stored]);
  const save = async () => {
    if (text === stored) return;
    try {
      await onSave(text);
    } catch (error) {
      console.warn('[Riders] autosave failed:', errorText(error));
    }
  };
  const classes = cn(
    'w-full rounded-md border border-border bg-surface px-3 py-2 text-sm text-foreground placeholder:text-muted-foreground focus:outline-none focus:ring-2 focus:ring-primary disabled:opacity-70',
    className,
  );
  return multiline ? (
    <textarea {...rest} className={cn(classes, 'min-h-24')} value={text} disabled={disabled} onChange={(e) => setText(e.target.value)} onBlur={() => void save()} />
  ) : (
    <input {...rest} className={classes} value={text} disabled={disabled} onChange={(e) => setText(e.target.value)} onBlur={() => void save()} />
  );
}

export function AutosaveHint({ saving, text = 'Autosaves when you tab / click away' }: { saving?: boolean; text?: string }) {
  return (
    <p className="text-xs text-muted-foreground">
      {text}
      {saving ? '  ·  saving…' : ''}
    </p>
  );
}

/** Asks for one value; `onSubmit` answers an error text to show, or nothing to close. */
export function AskDialog({ open, title, label, placeholder, initial = '', type = 'text', maxLength, description, submitText, onSubmit, onClose, extra }: {
  open: boolean;
  title: string;
  label: string;
  placeholder?: string;
  initial?: string;
  type?: 'text' | 'number';
  maxLength?: number;
  description?: (value: string) => ReactNode;
  submitText: string | ((value: string) => string);
  onSubmit: (value: string) => Promise<string | void> | string | void;
  onClose: () => void;
  extra?: ReactNode;
}) {
  const [value, setValue] = useState(initial);
  const [error, setError] = useState('');
  useEffect(() => {
    if (open) {
      setValue(initial);
      setError('');
    }
  }, [open, initial]);
  const submit = async () => {
    const problem = await onSubmit(value);
    if (problem) setError(problem);
    else onClose();
  };
  return (
    <Dialog open={open} onOpenChange={(next) => !next && onClose()}>
      <DialogContent>
        <DialogHeader>
          <DialogTitle>{title}</DialogTitle>
        </DialogHeader>
        <form
          className="flex flex-col gap-2"
          onSubmit={(event) => {
            event.preventDefault();
            void submit();
          }}
        >
          <Label htmlFor="ask-value">{label}</Label>
          <Input id="ask-value" autoFocus type={type} value={value} placeholder={placeholder} maxLength={maxLength} onChange={(e) => setValue(e.target.value)} />
          {description && <DialogDescription>{description(value)}</DialogDescription>}
          {extra}
          {error && <p className="text-sm text-destructive">{error}</p>}
          <DialogFooter>
            <Button type="button" variant="secondary" onClick={onClose}>
              Cancel
            </Button>
            <Button type="submit">{typeof submitText === 'function' ? submitText(value) : submitText}</Button>
          </DialogFooter>
        </form>
      </DialogContent>
    </Dialog>
  );
}

export function TabHeading({ title, subtitle, actions }: { title: string; subtitle?: string; actions?: ReactNode }) {
  return (
    <div className="flex flex-wrap items-start justify-between gap-3">
      <div>
        <h2 className="text-lg font-semibold">{title}</h2>
        {subtitle && <p className="text-sm text-muted-foreground">{subtitle}</p>}
      </div>
      {actions && <div className="flex flex-wrap gap-2">{actions}</div>}
    </div>
  );
}
