// The review list of an assistant proposal: tick, edit and combine actions, then apply them.
import { useState } from 'react';
import { Button } from '../../foundation/ui/button';
import { Input } from '../../foundation/ui/input';
import { formatAmount } from '../money';
import { selectClass } from '../editors/fieldStyles';
import type { CombineChoice } from './applyProposal';
import { resolveAssistantEntity } from './assistantEntities';
import {
  REVIEW_CATEGORIES,
  actionAmount,
  actionDetail,
  actionKind,
  actionTitle,
  applyButtonText,
  combineLine,
  confidenceBand,
  reviewHeading,
  selectedCount,
  type ActionEdit,
  type AssistantProposal,
} from './proposal';

const BAND_CLASSES = {
  high: 'bg-emerald-500/15 text-emerald-300 light:text-emerald-700',
  medium: 'bg-amber-500/15 text-amber-300 light:text-amber-700',
  low: 'bg-red-500/15 text-red-300 light:text-red-700',
} as const;

export interface BudgetProposalReviewProps {
  proposal: AssistantProposal;
  ticked: ReadonlySet<number>;
  onToggle(index: number): void;
  onToggleAll(): void;
  onEdit(index: number, edit: ActionEdit): void;
  onApply(combine: CombineChoice | null): void;
  onCancel(): void;
  applying: boolean;
}

export function BudgetProposalReview({ proposal, ticked, onToggle, onToggleAll, onEdit, onApply, onCancel, applying }: BudgetProposalReviewProps) {
  const [combining, setCombining] = useState(false);
  const [name, setName] = useState('');
  const [category, setCategory] = useState('production_expenses');
  const { actions } = proposal;

  if (actions.length === 0) {
    return (
      <div className="space-y-3 rounded-md border border-border bg-surface-raised p-4 text-sm" data-testid="assistant-review">
        <p>The AI didn't find any budget items in what you sent. Try a clearer image or rephrase your instruction.</p>
        <Button type="button" size="sm" variant="outline" onClick={onCancel}>
          Dismiss
        </Button>
      </div>
    );
  }
  const combineOn = combining && actions.length > 1;
  const disabled = applying || ticked.size === 0 || (combineOn && !name.trim());
  return (
    <div className="space-y-3 rounded-md border border-border bg-surface-raised p-4" data-testid="assistant-review">
      <div className="flex flex-wrap items-center justify-between gap-2">
        <p className="text-sm font-medium">{reviewHeading(proposal)}</p>
        <div className="flex items-center gap-3 text-sm">
          <Button type="button" size="sm" variant="ghost" onClick={onToggleAll}>
            Select all
          </Button>
          <span className="text-muted-foreground">{selectedCount(ticked, actions.length)}</span>
        </div>
      </div>
      <ul className="space-y-2">
        {actions.map((action, index) => {
          const entity = resolveAssistantEntity(action.entity);
          const data = action.data ?? {};
          const detail = actionDetail(action);
          return (
            <li key={index} className="flex gap-3 rounded-md border border-border p-3" data-testid="assistant-action">
              <input type="checkbox" className="mt-1 h-4 w-4" aria-label={`Include ${actionTitle(action)}`} checked={ticked.has(index)} onChange={() => onToggle(index)} />
              <div className="min-w-0 flex-1 space-y-1 text-sm">
                <div className="flex flex-wrap items-center gap-2">
                  <span className="rounded bg-muted px-2 py-0.5 text-xs uppercase tracking-wide text-muted-foreground">{actionKind(action)}</span>
                  {typeof action.confidence === 'number' ? (
                    <span
                      className={`rounded px-2 py-0.5 text-xs font-medium ${BAND_CLASSES[confidenceBand(action.confidence)]}`}
                      title="AI confidence in this extraction — higher means the AI is more sure about category, amount and structure."
                    >
                      {action.confidence}%
                    </span>
                  ) : null}
                  {action.is_alternative ? (
                    <span className="rounded bg-sky-500/15 px-2 py-0.5 text-xs text-sky-300 light:text-sky-700" title="One of several alternative options. Pick the one you want to book.">
                      pick one
                    </span>
                  ) : null}
                  <span className="font-medium">{actionTitle(action)}</span>
                </div>
                {detail ? <p className="text-muted-foreground">{detail}</p> : null}
                {action.source_snippet ? <p className="text-xs italic text-muted-foreground">From: "{action.source_snippet}"</p> : null}
                {entity === 'BudgetLineItem' ? (
                  <div className="flex flex-wrap gap-2">
                    <select
                      aria-label="Category"
                      className={`${selectClass} h-8! w-auto!`}
                      value={typeof data.category === 'string' ? data.category : ''}
                      onChange={(event) => onEdit(index, { category: event.target.value })}
                    >
                      {REVIEW_CATEGORIES.map((c) => (
                        <option key={c.key} value={c.key}>
                          {c.label}
                        </option>
                      ))}
                    </select>
                    <label className="flex items-center gap-1 text-xs text-muted-foreground">
                      Qty
                      <Input className="h-8! w-20!" type="number" value={String(data.quantity ?? '')} onChange={(event) => onEdit(index, { quantity: event.target.value })} />
                    </label>
                  </div>
                ) : null}
                {entity === 'AccommodationLineItem' ? (
                  <label className="flex items-center gap-1 text-xs text-muted-foreground">
                    Rooms
                    <Input className="h-8! w-20!" type="number" value={String(data.number_of_rooms ?? '')} onChange={(event) => onEdit(index, { number_of_rooms: event.target.value })} />
                  </label>
                ) : null}
              </div>
              <span className="shrink-0 text-sm font-semibold">£{formatAmount(actionAmount(action))}</span>
            </li>
          );
        })}
      </ul>
      {actions.length > 1 ? (
        <div className="space-y-2 rounded-md border border-dashed border-border p-3 text-sm">
          <label className="flex items-center gap-2">
            <input type="checkbox" className="h-4 w-4" checked={combining} onChange={(event) => setCombining(event.target.checked)} />
            Combine all selected items into a single budget line
          </label>
          {combineOn ? (
            <div className="flex flex-wrap items-center gap-2">
              <Input aria-label="Name" className="h-9! w-56!" placeholder="e.g. Backline Hire" value={name} onChange={(event) => setName(event.target.value)} />
              <select aria-label="Combined category" className={`${selectClass} h-9! w-auto!`} value={category} onChange={(event) => setCategory(event.target.value)}>
                {REVIEW_CATEGORIES.map((c) => (
                  <option key={c.key} value={c.key}>
                    {c.label}
                  </option>
                ))}
              </select>
              <span className="text-muted-foreground">{combineLine(actions, ticked)}</span>
            </div>
          ) : null}
        </div>
      ) : null}
      <div className="flex justify-end gap-2">
        <Button type="button" variant="outline" onClick={onCancel} disabled={applying}>
          Cancel
        </Button>
        <Button type="button" disabled={disabled} onClick={() => onApply(combineOn ? { name, category } : null)}>
          {applying ? 'Adding...' : applyButtonText(ticked.size, combineOn)}
        </Button>
      </div>
    </div>
  );
}
