// The Budget Assistant atop the budget's cost tabs: a typed instruction or up to three dropped quotes become a
// proposal the editor reviews, edits and applies.
import { Sparkles, Upload } from 'lucide-react';
import { useRef, useState, type DragEvent } from 'react';
import { Button } from '../../foundation/ui/button';
import { appClient } from '../../app/wiring/appClient';
import type { TourRecord } from '../../store/entityMap';
import { textAreaClass } from '../editors/fieldStyles';
import { applyActions, applyCombined, type CombineChoice } from './applyProposal';
import { BudgetProposalReview } from './BudgetProposalReview';
import { ASSISTANT_MAX_FILES, instructionContext } from './prompts';
import { editAction, initialTicks, type ActionEdit, type AssistantProposal } from './proposal';
import { entityProposalStore, readTourBudgetRows } from './proposalStore';
import { NO_CHANGES_MESSAGE, proposeFromFiles, proposeFromInstruction, tooManyFilesMessage, type InvokeModel } from './requestProposal';

export interface BudgetAssistantProps {
  tourId: string;
  tour: TourRecord;
  onUpdate(): void;
  currentScenarioId: string | null;
  /** Hands a dropped receipt to the expense dialog; absent where no expense flow exists. */
  onAddAsExpense?: (file: File) => void;
}

const invokeModel: InvokeModel = (args) => appClient.integrations.Core.InvokeLLM(args);
const errorText = (error: unknown) => (error instanceof Error ? error.message : String(error));
const ACCEPTED = '.pdf,.png,.jpg,.jpeg,.heic';

export function BudgetAssistant({ tourId, tour, onUpdate, currentScenarioId, onAddAsExpense }: BudgetAssistantProps) {
  const [instruction, setInstruction] = useState('');
  const [busy, setBusy] = useState<string | null>(null);
  const [message, setMessage] = useState<string | null>(null);
  const [pending, setPending] = useState<File[] | null>(null);
  const [proposal, setProposal] = useState<AssistantProposal | null>(null);
  const [ticked, setTicked] = useState<Set<number>>(new Set());
  const [applying, setApplying] = useState(false);
  const picker = useRef<HTMLInputElement>(null);
  const year = new Date().getFullYear();

  const show = (next: AssistantProposal) => {
    setProposal(next);
    setTicked(initialTicks(next.actions));
  };

  const suggest = async () => {
    setBusy('Analysing instruction...');
    setMessage(null);
    try {
      const context = instructionContext({ tour, ...(await readTourBudgetRows(tourId)) });
      const next = await proposeFromInstruction(invokeModel, instruction.trim(), context, year);
      if (next.actions.length === 0) setMessage(next.summary?.trim() || NO_CHANGES_MESSAGE);
      else show(next);
    } catch (error) {
      setMessage('Error: ' + errorText(error));
    } finally {
      setBusy(null);
    }
  };

  const receive = (files: File[]) => {
    setMessage(null);
    if (files.length === 0) return;
    if (files.length > ASSISTANT_MAX_FILES) {
      setMessage(tooManyFilesMessage());
      return;
    }
    setPending(files);
  };

  const analyseFiles = async (files: File[]) => {
    setPending(null);
    setBusy(`Analysing file 1 of ${files.length}...`);
    try {
      show(await proposeFromFiles(invokeModel, files, year, setBusy));
    } catch (error) {
      setMessage('Error: ' + errorText(error));
    } finally {
      setBusy(null);
    }
  };

  const apply = async (combine: CombineChoice | null) => {
    if (!proposal) return;
    setApplying(true);
    const target = { tourId, scenarioId: currentScenarioId };
    const outcome = combine
      ? await applyCombined(proposal.actions, ticked, combine, target, entityProposalStore)
      : await applyActions(proposal.actions, ticked, target, entityProposalStore);
    setApplying(false);
    setMessage(outcome.message);
    if (outcome.succeeded > 0) onUpdate();
    if (outcome.errors.length === 0) {
      setProposal(null);
      setInstruction('');
    }
  };

  const onDrop = (event: DragEvent) => {
    event.preventDefault();
    receive([...event.dataTransfer.files]);
  };
  const expenseTitle = !onAddAsExpense ? 'Expense flow not available here' : pending && pending.length > 1 ? 'Pick one file at a time for expenses' : undefined;

  return (
    <section className="space-y-3 rounded-lg border border-border bg-surface p-4" data-testid="budget-assistant" aria-label="Budget Assistant">
      <div className="flex items-center gap-2">
        <Sparkles className="h-5 w-5 text-primary" aria-hidden />
        <h2 className="text-base font-semibold">Budget Assistant</h2>
      </div>
      <p className="text-sm text-muted-foreground">
        Type an instruction, or drop a flight quote / hotel quote / invoice (up to {ASSISTANT_MAX_FILES} files). I'll suggest changes for you to review.
      </p>
      <textarea
        aria-label="Instruction"
        className={textAreaClass}
        placeholder="What would you like to do?"
        value={instruction}
        onChange={(event) => setInstruction(event.target.value)}
        disabled={busy !== null}
      />
      <div
        className="flex flex-wrap items-center justify-center gap-1 rounded-md border border-dashed border-border px-3 py-4 text-sm text-muted-foreground"
        data-testid="assistant-drop-zone"
        onDragOver={(event) => event.preventDefault()}
        onDrop={onDrop}
      >
        <Upload className="h-4 w-4" aria-hidden />
        <span>Drag receipt/quote here or</span>{' '}
        <button type="button" className="font-medium text-primary underline-offset-2 hover:underline" onClick={() => picker.current?.click()}>
          browse
        </button>{' '}
        <span>(up to {ASSISTANT_MAX_FILES})</span>
        <input
          ref={picker}
          type="file"
          multiple
          accept={ACCEPTED}
          className="hidden"
          data-testid="assistant-file-input"
          onChange={(event) => {
            receive([...(event.target.files ?? [])]);
            event.target.value = '';
          }}
        />
      </div>
      {pending ? (
        <div className="space-y-2 rounded-md border border-border bg-surface-raised p-3 text-sm" data-testid="assistant-file-kind">
          <p className="font-medium">What kind of file {pending.length === 1 ? 'is this' : 'are these'}?</p>
          <p className="text-muted-foreground">{pending.map((f) => f.name).join(', ')}</p>
          <div className="flex flex-wrap gap-2">
            <Button type="button" size="sm" onClick={() => void analyseFiles(pending)}>
              Quote / estimate
            </Button>
            <Button
              type="button"
              size="sm"
              variant="outline"
              title={expenseTitle}
              disabled={Boolean(expenseTitle)}
              onClick={() => {
                onAddAsExpense?.(pending[0]);
                setPending(null);
              }}
            >
              Actual expense
            </Button>
            <Button type="button" size="sm" variant="ghost" onClick={() => setPending(null)}>
              Cancel
            </Button>
          </div>
          <p className="text-xs text-muted-foreground">Quote = forecast for the budget. Expense = a receipt you've already paid.</p>
        </div>
      ) : null}
      <div className="flex items-center gap-3">
        <Button type="button" size="sm" onClick={() => void suggest()} disabled={busy !== null || !instruction.trim()}>
          {busy !== null ? 'Working...' : 'Suggest changes'}
        </Button>
        {busy ? <span className="text-sm text-muted-foreground">{busy}</span> : null}
      </div>
      {message ? (
        <p className="text-sm" role="status" data-testid="assistant-message">
          {message}
        </p>
      ) : null}
      {proposal ? (
        <BudgetProposalReview
          proposal={proposal}
          ticked={ticked}
          applying={applying}
          onToggle={(index) => {
            const next = new Set(ticked);
            if (next.has(index)) next.delete(index);
            else next.add(index);
            setTicked(next);
          }}
          onToggleAll={() => setTicked(new Set(proposal.actions.map((_, i) => i)))}
          onEdit={(index, edit: ActionEdit) => setProposal({ ...proposal, actions: proposal.actions.map((a, i) => (i === index ? editAction(a, edit) : a)) })}
          onApply={(combine) => void apply(combine)}
          onCancel={() => setProposal(null)}
        />
      ) : null}
    </section>
  );
}
