// Small form pieces the day-sheet sections share: a labelled text box, a labelled choice, and the visibility
// rule every form checks before saving.
import { Input } from '../foundation/ui/input';
import { Label } from '../foundation/ui/label';
import type { SelectableUser, VisibilityChange } from './visibility/VisibilitySelector';

/**
 * False when a form asks for selected users but ticked none. The visibility field itself says so beside the
 * ticks ("Select at least one user"), so the refused save adds no message of its own.
 */
export function visibilityIsComplete(visibility: Pick<VisibilityChange, 'visibility_mode' | 'visible_user_ids'>): boolean {
  return !(visibility.visibility_mode === 'selected_users' && visibility.visible_user_ids.length === 0);
}

/** The people a record can be shown to, each with the level the badge shows. */
export const selectableUsersOf = (users: readonly SelectableUser[]) =>
  users.map((user) => ({ ...user, permission_level: user.permission_level || user.role || 'viewer' }));

interface TextFieldProps {
  id: string;
  label: string;
  value: string;
  onChange: (value: string) => void;
  type?: string;
  placeholder?: string;
  onBlur?: () => void;
}

export function TextField({ id, label, value, onChange, type = 'text', placeholder, onBlur }: TextFieldProps) {
  return (
    <div className="space-y-1">
      <Label htmlFor={id}>{label}</Label>
      <Input id={id} type={type} value={value} placeholder={placeholder} onBlur={onBlur} onChange={(event) => onChange(event.target.value)} />
    </div>
  );
}

interface SelectFieldProps {
  id: string;
  label: string;
  value: string;
  options: readonly { value: string; label: string }[];
  onChange: (value: string) => void;
  placeholder?: string;
}

export function SelectField({ id, label, value, options, onChange, placeholder }: SelectFieldProps) {
  return (
    <div className="space-y-1">
      <Label htmlFor={id}>{label}</Label>
      <select id={id} className="flex h-10 w-full rounded-lg border border-border bg-input px-2 text-sm text-foreground" value={value} onChange={(event) => onChange(event.target.value)}>
        {placeholder !== undefined && <option value="">{placeholder}</option>}
        {options.map((option) => (
          <option key={option.value} value={option.value}>
            {option.label}
          </option>
        ))}
      </select>
    </div>
  );
}
