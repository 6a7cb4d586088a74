// "Apply Budget Template": lists the pre-built and the user's templates and applies one to the chosen scenario.
import { useQuery } from '@tanstack/react-query';
import { useState } from 'react';
import { Button } from '../../foundation/ui/button';
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from '../../foundation/ui/dialog';
import { sortedTemplates, templateItemCount, type TemplateData } from './templateTypes';
import { TEMPLATE_KEYS, applyTemplateToScenario, listTemplates, type TemplateRecord } from './templateStore';
import { toast } from '../../foundation/ui/toaster';

export interface ApplyBudgetTemplateDialogProps {
  open: boolean;
  onOpenChange(open: boolean): void;
  tourId: string;
  scenarioId: string | null;
  onTemplateApplied(created: number, skipped: number): void;
  existingItemCount: number;
}

function CategoryBadges({ data }: { data: unknown }) {
  const categories = ((data as Partial<TemplateData> | null)?.categories ?? []).filter((c) => (c.items?.length ?? 0) > 0);
  return (
    <div className="flex flex-wrap gap-1">
      {categories.slice(0, 3).map((c) => (
        <span key={c.key} className="rounded bg-muted px-2 py-0.5 text-xs text-muted-foreground">
          {c.items.length} {c.label.toLowerCase()}
        </span>
      ))}
      {categories.length > 3 ? <span className="text-xs text-muted-foreground">+{categories.length - 3} more</span> : null}
    </div>
  );
}

export function ApplyBudgetTemplateDialog({ open, onOpenChange, tourId, scenarioId, onTemplateApplied, existingItemCount }: ApplyBudgetTemplateDialogProps) {
  const templates = useQuery({ queryKey: TEMPLATE_KEYS.all, queryFn: listTemplates, staleTime: 60_000, enabled: open });
  const [confirming, setConfirming] = useState<TemplateRecord | null>(null);
  const [applying, setApplying] = useState(false);
  const sorted = sortedTemplates(templates.data ?? []);
  const groups = [
    { title: 'Pre-built Templates', list: sorted.filter((t) => t.is_system_template) },
    { title: 'Your Templates', list: sorted.filter((t) => !t.is_system_template) },
  ].filter((g) => g.list.length > 0);

  const apply = async (template: TemplateRecord) => {
    setApplying(true);
    try {
      const { created, skipped } = await applyTemplateToScenario(template, tourId, scenarioId);
      onTemplateApplied(created, skipped);
      setConfirming(null);
      onOpenChange(false);
    } catch (error) {
      console.error('Failed to apply template:', error);
      toast.error(error instanceof Error ? error.message : String(error));
    } finally {
      setApplying(false);
    }
  };
  const choose = (template: TemplateRecord) => (existingItemCount > 0 ? setConfirming(template) : void apply(template));

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="max-w-2xl!">
        <DialogHeader>
          <DialogTitle>{confirming ? 'Apply Template?' : 'Apply Budget Template'}</DialogTitle>
          {confirming ? null : <DialogDescription>Choose a template to pre-populate your budget with common line items. You can edit values after applying.</DialogDescription>}
        </DialogHeader>
        {confirming ? (
          <div className="space-y-2 text-sm">
            <p>
              Your budget already has {existingItemCount} line items. The template has {templateItemCount(confirming.template_data)} items.
            </p>
            <ul className="list-disc space-y-1 pl-5 text-muted-foreground">
              <li>Existing budget items will be preserved</li>
              <li>Duplicate items (same description in same category) will be skipped automatically</li>
            </ul>
            <DialogFooter>
              <Button type="button" variant="outline" onClick={() => setConfirming(null)} disabled={applying}>
                Cancel
              </Button>
              <Button type="button" onClick={() => void apply(confirming)} disabled={applying}>
                {applying ? 'Applying...' : 'Apply Template'}
              </Button>
            </DialogFooter>
          </div>
        ) : groups.length === 0 ? (
          <div className="py-8 text-center text-sm">
            <p className="font-medium">No templates available</p>
            <p className="text-muted-foreground">Templates will appear here once created</p>
          </div>
        ) : (
          <div className="max-h-[60vh] space-y-4 overflow-y-auto">
            {groups.map((group) => (
              <div key={group.title} className="space-y-2">
                <h3 className="text-sm font-semibold text-muted-foreground">{group.title}</h3>
                {group.list.map((template) => (
                  <button
                    key={template.id}
                    type="button"
                    disabled={applying}
                    className="w-full space-y-1 rounded-md border border-border p-3 text-left hover:bg-muted/50"
                    onClick={() => choose(template)}
                  >
                    <div className="flex items-center justify-between gap-2">
                      <span className="font-medium">{template.name}</span>
                      <span className="text-xs text-muted-foreground">{templateItemCount(template.template_data)} items</span>
                    </div>
                    {template.description ? <p className="text-sm text-muted-foreground">{template.description}</p> : null}
                    <CategoryBadges data={template.template_data} />
                  </button>
                ))}
              </div>
            ))}
          </div>
        )}
      </DialogContent>
    </Dialog>
  );
}
