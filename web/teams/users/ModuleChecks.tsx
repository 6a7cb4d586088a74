// The module check boxes of an invitation or a grant.
import { MODULE_CHOICES, toggleModule } from './modules';

export function ModuleChecks({ selected, onChange, idPrefix }: { selected: string[]; onChange: (next: string[]) => void; idPrefix: string }) {
  return (
    <div className="grid grid-cols-2 gap-2">
      {MODULE_CHOICES.map((choice) => (
        <label key={choice.key} htmlFor={`${idPrefix}-${choice.key}`} className="flex items-center gap-2 text-sm">
          <input id={`${idPrefix}-${choice.key}`} type="checkbox" className="h-4 w-4 accent-[var(--tv-primary,#7c3aed)]"
            checked={selected.includes(choice.key)} onChange={() => onChange(toggleModule(selected, choice.key))} />
          {choice.label}
        </label>
      ))}
    </div>
  );
}
