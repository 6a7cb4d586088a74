// A rounded pill in the day type's colour family with its icon and, unless told otherwise, its label.
import { cn } from '../foundation/ui/cn';
import { dayTypeIcon, getDayTypeConfig } from './dayTypes';

const SIZES = { sm: 'px-2 py-0.5 text-xs gap-1', md: 'px-2.5 py-1 text-sm gap-1.5', lg: 'px-3 py-1.5 text-base gap-2' } as const;
const ICON_SIZES = { sm: 'h-3 w-3', md: 'h-4 w-4', lg: 'h-5 w-5' } as const;

export function DayTypeBadge({ dayType, size = 'md', showLabel = true }: { dayType: string | null | undefined; size?: 'sm' | 'md' | 'lg'; showLabel?: boolean }) {
  const config = getDayTypeConfig(dayType);
  const Icon = dayTypeIcon(config.icon);
  return (
    <span data-testid="day-type-badge" className={cn('inline-flex shrink-0 items-center whitespace-nowrap rounded-full border font-medium', config.classes.light, config.classes.border, config.classes.textOnLight, SIZES[size])}>
      <Icon className={ICON_SIZES[size]} aria-hidden="true" />
      {showLabel ? config.label : null}
    </span>
  );
}
