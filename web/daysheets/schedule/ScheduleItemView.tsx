// One schedule item as the layouts draw it: a card on wide screens, a large "comfort" card or a dense "compact"
// row on narrow ones; the running item carries the "now" line, finished ones are faded.
import { MoreHorizontal, Pencil, Trash2 } from 'lucide-react';
import type { ReactNode } from 'react';
import { cn } from '../../foundation/ui/cn';
import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuTrigger } from '../../foundation/ui/dropdown-menu';
import { RichTextDisplay } from '../../documents/richtext/RichTextDisplay';
import { NowIndicator } from './NowIndicator';
import { ScheduleItemTypeBadge } from './ScheduleItemTypeBadge';
import { DAY_OFFSETS, scheduleItemType } from './scheduleItemTypes';
import { itemTimeText, withoutSeconds } from './scheduleOrder';

type Row = Record<string, unknown>;

export type ScheduleLayout = 'wide' | 'comfort' | 'compact';

export interface ScheduleItemViewProps {
  item: Row;
  layout: ScheduleLayout;
  duration: string;
  done: boolean;
  /** The "now" line's place across this item, when it is the running one. */
  progress: number | null;
  nowMinutes: number;
  reminder: ReactNode;
  /** Editing controls, for editors only. */
  editing: { ticked: boolean; onTick(): void; onEdit(): void; onDelete(): void } | null;
}

const iconButton = 'rounded-md p-1.5 text-muted-foreground hover:bg-surface-raised';

export function ScheduleItemView({ item, layout, duration, done, progress, nowMinutes, reminder, editing }: ScheduleItemViewProps) {
  const title = String(item.title ?? item.activity ?? '');
  const offset = DAY_OFFSETS.find((entry) => entry.value === item.date_offset && entry.value !== 'day_of');
  const colour = typeof item.custom_color === 'string' && item.custom_color ? item.custom_color : null;
  const typed = item.item_type && item.item_type !== 'general';
  const badge = (showLabel: boolean) =>
    typed ? <ScheduleItemTypeBadge itemType={item.item_type as string} travelSubType={item.travel_sub_type as string} title={item.title as string} size="sm" showLabel={showLabel} /> : null;
  const tick = editing ? (
    <input type="checkbox" aria-label={`Select ${title}`} className="mt-1 h-4 w-4 shrink-0 accent-primary" checked={editing.ticked} onChange={editing.onTick} />
  ) : null;
  const frame = cn('relative border-l-4 border-border', colour ? undefined : scheduleItemType(item.item_type as string).stripe, done && 'opacity-50');
  const stripe = colour ? { borderLeftColor: colour } : undefined;
  const now = progress === null ? null : <NowIndicator progress={progress} nowMinutes={nowMinutes} />;

  if (layout === 'compact') {
    return (
      <li data-testid="schedule-item" className={cn(frame, 'flex items-center gap-2 rounded-lg bg-background/40 px-2 py-1.5')} style={stripe}>
        {now}
        {tick}
        <span className="w-12 shrink-0 font-mono text-sm font-semibold text-foreground">{withoutSeconds(item.start_time as string)}</span>
        <span className="min-w-0 flex-1 truncate text-sm text-foreground">{title}</span>
        {offset ? <span className="text-xs font-semibold text-muted-foreground">{offset.short}</span> : null}
        {badge(false)}
        {reminder}
        {editing ? <ItemMenu onEdit={editing.onEdit} onDelete={editing.onDelete} /> : null}
      </li>
    );
  }

  const comfort = layout === 'comfort';
  return (
    <li data-testid="schedule-item" className={cn(frame, 'rounded-xl border border-border bg-background/40 px-3 py-2')} style={stripe}>
      {now}
      <div className="flex items-start gap-2">
        {tick}
        <div className="min-w-0 flex-1">
          <div className="flex flex-wrap items-center gap-2 text-sm">
            <span className={cn('font-mono font-semibold text-foreground', comfort && 'text-lg')}>{itemTimeText(item.start_time as string, item.end_time as string)}</span>
            {duration && !comfort ? <span className="text-xs text-muted-foreground">({duration})</span> : null}
            {offset ? <span className="rounded bg-surface-raised px-1.5 text-xs text-muted-foreground">{offset.label}</span> : null}
            {badge(true)}
          </div>
          <p className={cn('font-medium text-foreground', comfort && 'text-base')}>{title}</p>
          {typeof item.pickup_address === 'string' && item.pickup_address ? <p className="text-xs text-muted-foreground">{item.pickup_address}</p> : null}
          {item.description ? <RichTextDisplay content={String(item.description)} /> : null}
        </div>
        <div className="flex shrink-0 items-center">
          {reminder}
          {editing && comfort ? <ItemMenu onEdit={editing.onEdit} onDelete={editing.onDelete} /> : null}
          {editing && !comfort ? (
            <>
              <button type="button" aria-label="Edit item" className={iconButton} onClick={editing.onEdit}>
                <Pencil className="h-4 w-4" />
              </button>
              <button type="button" aria-label="Delete item" className={iconButton} onClick={editing.onDelete}>
                <Trash2 className="h-4 w-4" />
              </button>
            </>
          ) : null}
        </div>
      </div>
    </li>
  );
}

function ItemMenu({ onEdit, onDelete }: { onEdit(): void; onDelete(): void }) {
  return (
    <DropdownMenu>
      <DropdownMenuTrigger className={iconButton} aria-label="More">
        <MoreHorizontal className="h-4 w-4" />
      </DropdownMenuTrigger>
      <DropdownMenuContent align="end">
        <DropdownMenuItem onSelect={onEdit}>
          <Pencil className="h-4 w-4" /> Edit
        </DropdownMenuItem>
        <DropdownMenuItem destructive onSelect={onDelete}>
          <Trash2 className="h-4 w-4" /> Delete
        </DropdownMenuItem>
      </DropdownMenuContent>
    </DropdownMenu>
  );
}
