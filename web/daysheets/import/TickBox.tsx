// A tick box with a mixed state, for the review's groups and items.
import * as Checkbox from '@radix-ui/react-checkbox';
import { Check, Minus } from 'lucide-react';
import type { GroupTick } from './reviewState';

export function TickBox({ checked, onChange, label }: { checked: GroupTick; onChange: () => void; label: string }) {
  return (
    <Checkbox.Root
      checked={checked}
      onCheckedChange={onChange}
      aria-label={label}
      className="flex h-4 w-4 shrink-0 items-center justify-center rounded border border-border bg-surface text-primary-foreground data-[state=checked]:border-primary data-[state=checked]:bg-primary data-[state=indeterminate]:border-primary data-[state=indeterminate]:bg-primary"
    >
      <Checkbox.Indicator>{checked === 'indeterminate' ? <Minus className="h-3 w-3" /> : <Check className="h-3 w-3" />}</Checkbox.Indicator>
    </Checkbox.Root>
  );
}
