// A schedule item's type as a pill: the type's icon (the sub-type's for travel) and label in its light colours.
import { cn } from '../../foundation/ui/cn';
import { TRAVEL_SUB_TYPES, scheduleItemType, travelSubTypeOf } from './scheduleItemTypes';

const SIZES = { sm: 'px-1.5 py-0.5 text-[11px] gap-1', md: 'px-2 py-0.5 text-xs gap-1', lg: 'px-2.5 py-1 text-sm gap-1.5' } as const;

export function ScheduleItemTypeBadge({
  itemType,
  travelSubType,
  title,
  size = 'md',
  showLabel = true,
}: {
  itemType: string | null | undefined;
  travelSubType?: string | null;
  title?: string | null;
  size?: 'sm' | 'md' | 'lg';
  showLabel?: boolean;
}) {
  const type = scheduleItemType(itemType);
  const sub = type.key === 'travel' ? TRAVEL_SUB_TYPES.find((entry) => entry.value === travelSubTypeOf(travelSubType, title)) : undefined;
  const Icon = sub?.icon ?? type.icon;
  return (
    <span className={cn('inline-flex items-center rounded-full border font-medium', type.pill, SIZES[size])}>
      <Icon className="h-3 w-3" aria-hidden="true" />
      {showLabel ? type.label : null}
    </span>
  );
}
