// One labelled tick box of the export dialogs.
import * as Checkbox from '@radix-ui/react-checkbox';
import { Check } from 'lucide-react';

export function SectionTick({ label, checked, onChange, children }: { label: string; checked: boolean; onChange: (checked: boolean) => void; children?: React.ReactNode }) {
  return (
    <label className="flex cursor-pointer items-start gap-2 text-sm">
      <Checkbox.Root
        checked={checked}
        onCheckedChange={(value) => onChange(value === true)}
        aria-label={label}
        className="mt-0.5 flex h-4 w-4 shrink-0 items-center justify-center rounded border border-border bg-surface text-primary-foreground data-[state=checked]:border-primary data-[state=checked]:bg-primary"
      >
        <Checkbox.Indicator>
          <Check className="h-3 w-3" />
        </Checkbox.Indicator>
      </Checkbox.Root>
      <span>{children ?? label}</span>
    </label>
  );
}
