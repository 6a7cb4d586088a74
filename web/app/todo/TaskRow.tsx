import { format } from 'date-fns';
import { Check, Trash2 } from 'lucide-react';
import { parseLocalDate } from '../../foundation/dateUtils';
import { cn } from '../../foundation/ui/cn';
import { dueTone } from './taskRules';
import type { Task } from './taskTypes';

function dueText(dueDate: string, tone: string): string {
  if (tone === 'today') return 'Today';
  const day = parseLocalDate(dueDate);
  return day && !Number.isNaN(day.getTime()) ? format(day, 'd MMM') : dueDate;
}

interface TaskRowProps {
  task: Task;
  today: string;
  tourName?: string;
  onToggle: () => void;
  onDelete: () => void;
  onEdit?: () => void;
}

export function TaskRow({ task, today, tourName, onToggle, onDelete, onEdit }: TaskRowProps) {
  const done = !!task.completed_at;
  const tone = dueTone(task.due_date, today);
  return (
    <li
      className={cn('group flex items-start gap-3 rounded-xl border border-border bg-surface-raised/60 p-3', onEdit && 'cursor-pointer')}
      data-testid={`task-${task.id}`}
      onClick={onEdit}
    >
      <button
        type="button"
        aria-label={done ? 'Mark incomplete' : 'Mark complete'}
        className={cn('mt-0.5 flex h-5 w-5 shrink-0 items-center justify-center rounded border', done ? 'border-primary bg-primary text-white' : 'border-border')}
        onClick={(event) => {
          event.stopPropagation();
          onToggle();
        }}
      >
        {done ? <Check className="h-3 w-3" /> : null}
      </button>
      <div className="min-w-0 flex-1">
        <p className={cn('text-sm font-medium', done && 'text-muted-foreground line-through')}>{task.title}</p>
        <div className="mt-1 flex flex-wrap gap-1.5 text-xs">
          {task.due_date && tone ? (
            <span
              data-tone={tone}
              className={cn(
                'rounded-full px-2 py-0.5',
                tone === 'overdue' && 'bg-red-600/20 text-red-500',
                tone === 'today' && 'bg-purple-600/20 text-purple-400',
                tone === 'upcoming' && 'bg-muted text-muted-foreground',
              )}
            >
              {dueText(task.due_date, tone)}
            </span>
          ) : null}
          {tourName ? <span className="rounded-full bg-muted px-2 py-0.5 text-muted-foreground">{tourName}</span> : null}
        </div>
        {task.notes ? <p className="mt-1 whitespace-pre-line text-xs text-muted-foreground">{task.notes}</p> : null}
      </div>
      <button
        type="button"
        aria-label="Delete task"
        className="rounded p-1 text-muted-foreground opacity-0 hover:text-destructive focus:opacity-100 group-hover:opacity-100"
        onClick={(event) => {
          event.stopPropagation();
          onDelete();
        }}
      >
        <Trash2 className="h-4 w-4" />
      </button>
    </li>
  );
}
