// The visibility choice of every day-sheet form: everyone, or only the ticked users.
import { Label } from '../../foundation/ui/label';

export interface SelectableUser {
  id: string;
  email?: string | null;
  full_name?: string | null;
  role?: string | null;
  permission_level?: string | null;
}

export interface VisibilityChange {
  visibility_mode: 'everyone' | 'selected_users';
  visible_user_ids: string[];
}

export interface VisibilitySelectorProps {
  visibilityMode?: string | null;
  visibleUserIds?: readonly string[] | null;
  onChange: (change: VisibilityChange) => void;
  selectableUsers: readonly SelectableUser[];
  lightMode?: boolean;
}

const LEVEL_BADGES: Readonly<Record<string, string>> = { editor: 'Editor', commenter: 'Commenter', viewer: 'Viewer' };

export function roleBadge(user: SelectableUser): string {
  if (user.role === 'admin') return 'Admin';
  return LEVEL_BADGES[user.permission_level ?? ''] ?? 'Viewer';
}

export function VisibilitySelector({ visibilityMode = 'everyone', visibleUserIds = [], onChange, selectableUsers }: VisibilitySelectorProps) {
  const selected = visibilityMode === 'selected_users';
  const ids = visibleUserIds ?? [];
  const toggle = (id: string) =>
    onChange({ visibility_mode: 'selected_users', visible_user_ids: ids.includes(id) ? ids.filter((other) => other !== id) : [...ids, id] });
  return (
    <fieldset className="space-y-2">
      <legend className="text-sm font-medium text-foreground">Visibility</legend>
      <div className="flex flex-wrap gap-4 text-sm text-foreground">
        <label className="flex items-center gap-2">
          <input type="radio" checked={!selected} onChange={() => onChange({ visibility_mode: 'everyone', visible_user_ids: [] })} />
          Visible to everyone
        </label>
        <label className="flex items-center gap-2">
          <input type="radio" checked={selected} onChange={() => onChange({ visibility_mode: 'selected_users', visible_user_ids: [...ids] })} />
          Visible only to selected users
        </label>
      </div>
      {selected && (
        <div className="space-y-1 rounded-lg border border-border p-2">
          {selectableUsers.length === 0 && <p className="text-sm text-muted-foreground">No users available</p>}
          {selectableUsers.map((user) => (
            <div key={user.id} className="flex items-center gap-2 text-sm">
              <input id={'visible-' + user.id} type="checkbox" checked={ids.includes(user.id)} onChange={() => toggle(user.id)} />
              <Label htmlFor={'visible-' + user.id} className="font-normal">
                {user.full_name || user.email}
              </Label>
              <span className="rounded bg-muted px-1.5 text-xs text-muted-foreground">{roleBadge(user)}</span>
            </div>
          ))}
          {selectableUsers.length > 0 && ids.length === 0 && <p className="text-sm text-destructive">⚠️ Select at least one user</p>}
        </div>
      )}
    </fieldset>
  );
}
