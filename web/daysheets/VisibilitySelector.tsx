// Who sees a day-sheet record: everyone, or only the ticked users (the backend keeps the others out too).
import { Label } from '../app/ui/label';

export interface SelectableUser {
  id: string;
  full_name?: string | null;
  email?: string | null;
  role?: unknown;
  permission_level?: string | null;
}

export interface Visibility {
  visibility_mode: 'everyone' | 'selected_users';
  visible_user_ids: string[];
}

export const SELECT_A_USER = 'Please select at least one user for visibility';

/** A record shown to selected users must name at least one. */
export const visibilityRefusal = (visibility: Visibility): string | null =>
  visibility.visibility_mode === 'selected_users' && visibility.visible_user_ids.length === 0 ? SELECT_A_USER : null;

const roleBadge = (user: SelectableUser) => {
  if (user.role === 'admin') return 'Admin';
  const level = user.permission_level ?? 'viewer';
  return level === 'editor' ? 'Editor' : level === 'commenter' ? 'Commenter' : level === 'admin' ? 'Admin' : 'Viewer';
};

export function VisibilitySelector({ value, onChange, selectableUsers }: { value: Visibility; onChange(value: Visibility): void; selectableUsers: SelectableUser[] }) {
  const selected = value.visibility_mode === 'selected_users';
  return (
    <div className="space-y-2">
      <Label>Visibility</Label>
      <select
        aria-label="Visibility"
        className="flex h-10 w-full rounded-lg border border-border bg-input px-3 text-sm text-foreground"
        value={value.visibility_mode}
        onChange={(event) =>
          onChange(event.target.value === 'selected_users' ? { visibility_mode: 'selected_users', visible_user_ids: value.visible_user_ids } : { visibility_mode: 'everyone', visible_user_ids: [] })
        }
      >
        <option value="everyone">Visible to everyone</option>
        <option value="selected_users">Visible only to selected users</option>
      </select>
      {selected ? (
        <div className="space-y-1 rounded-lg border border-border p-2">
          {selectableUsers.length === 0 ? <p className="text-sm text-muted-foreground">No users available</p> : null}
          {selectableUsers.map((user) => (
            <label key={user.id} className="flex items-center gap-2 text-sm text-foreground">
              <input
                type="checkbox"
                checked={value.visible_user_ids.includes(user.id)}
                onChange={(event) =>
                  onChange({
                    visibility_mode: 'selected_users',
                    visible_user_ids: event.target.checked ? [...value.visible_user_ids, user.id] : value.visible_user_ids.filter((id) => id !== user.id),
                  })
                }
              />
              {user.full_name || user.email}
              <span className="rounded bg-surface-raised px-1.5 text-xs text-muted-foreground">{roleBadge(user)}</span>
            </label>
          ))}
          {selectableUsers.length > 0 && value.visible_user_ids.length === 0 ? <p className="text-xs text-amber-500">⚠️ Select at least one user</p> : null}
        </div>
      ) : null}
    </div>
  );
}
