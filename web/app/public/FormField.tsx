import type { InputHTMLAttributes, ReactNode } from 'react';
import { cn } from '../../foundation/ui/cn';
import { Input } from '../../foundation/ui/input';
import { Label } from '../../foundation/ui/label';

/** The placeholder of every password field: masked dots rather than a sample password. */
export const MASKED_PLACEHOLDER = '••••••••';

interface FormFieldProps extends Omit<InputHTMLAttributes<HTMLInputElement>, 'onChange' | 'id'> {
  id: string;
  label: string;
  /** Drawn at the end of the label's line (for example "Forgot password?"). */
  labelAside?: ReactNode;
  /** Drawn over the right end of the input (for example the show-password toggle). */
  inputAside?: ReactNode;
  onValue: (value: string) => void;
}

/** One labelled input of the public pages' forms. */
export function FormField({ id, label, labelAside, inputAside, onValue, className, ...inputProps }: FormFieldProps) {
  const input = (
    <Input id={id} onChange={(event) => onValue(event.target.value)} className={cn(inputAside ? 'pr-10' : undefined, className)} {...inputProps} />
  );
  const labelLine = <Label htmlFor={id}>{label}</Label>;
  return (
    <div className="flex flex-col gap-1.5">
      {labelAside ? (
        <div className="flex items-center justify-between">
          {labelLine}
          {labelAside}
        </div>
      ) : (
        labelLine
      )}
      {inputAside ? (
        <div className="relative">
          {input}
          {inputAside}
        </div>
      ) : (
        input
      )}
    </div>
  );
}
