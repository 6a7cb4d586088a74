// The budget page's "Templates" menu: apply a template to the chosen scenario, or manage the templates.
import { FileStack } from 'lucide-react';
import { useState } from 'react';
import { Button } from '../../foundation/ui/button';
import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuTrigger } from '../../foundation/ui/dropdown-menu';
import { toast } from '../../foundation/ui/toaster';
import { ApplyBudgetTemplateDialog } from './ApplyBudgetTemplateDialog';
import { templateAppliedMessage } from './applyTemplate';
import { BudgetTemplateManager } from './BudgetTemplateManager';

export interface BudgetTemplatesMenuProps {
  tourId: string;
  scenarioId: string | null;
  artistId: string | null;
  existingItemCount: number;
  onApplied(): void;
}

export function BudgetTemplatesMenu({ tourId, scenarioId, artistId, existingItemCount, onApplied }: BudgetTemplatesMenuProps) {
  const [applyOpen, setApplyOpen] = useState(false);
  const [manageOpen, setManageOpen] = useState(false);
  return (
    <>
      <DropdownMenu>
        <DropdownMenuTrigger asChild>
          <Button type="button" size="sm" variant="outline">
            <FileStack className="h-4 w-4" aria-hidden /> Templates
          </Button>
        </DropdownMenuTrigger>
        <DropdownMenuContent align="start">
          <DropdownMenuItem onSelect={() => setApplyOpen(true)}>Apply Template</DropdownMenuItem>
          <DropdownMenuItem onSelect={() => setManageOpen(true)}>Manage Templates</DropdownMenuItem>
        </DropdownMenuContent>
      </DropdownMenu>
      <ApplyBudgetTemplateDialog
        open={applyOpen}
        onOpenChange={setApplyOpen}
        tourId={tourId}
        scenarioId={scenarioId}
        existingItemCount={existingItemCount}
        onTemplateApplied={(created, skipped) => {
          onApplied();
          toast('Template applied', { description: templateAppliedMessage(created, skipped) });
        }}
      />
      <BudgetTemplateManager open={manageOpen} onOpenChange={setManageOpen} artistId={artistId} />
    </>
  );
}
