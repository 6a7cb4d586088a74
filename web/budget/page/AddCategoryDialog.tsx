// "Add Custom Budget Category": a name and the tab it sits under.
import { useState } from 'react';
import { Button } from '../../foundation/ui/button';
import { Dialog, DialogContent, DialogFooter, DialogHeader, DialogTitle } from '../../foundation/ui/dialog';
import { Input } from '../../foundation/ui/input';
import { Label } from '../../foundation/ui/label';
import { BUDGET_PARENT_TABS, type ParentTab, customCategoryKey, customCategoryProblem } from '../model/categories';
import { selectClass } from '../editors/fieldStyles';
import { toast } from '../../foundation/ui/toaster';

interface Props {
  open: boolean;
  onOpenChange(open: boolean): void;
  existingKeys: readonly (string | null | undefined)[];
  onAdd(category: { key: string; label: string; parent_tab: ParentTab }): Promise<void>;
}

export function AddCategoryDialog({ open, onOpenChange, existingKeys, onAdd }: Props) {
  const [label, setLabel] = useState('');
  const [parent, setParent] = useState<ParentTab>('other');
  const add = async () => {
    const problem = customCategoryProblem(label, existingKeys);
    if (problem) {
      toast.warning(problem);
      return;
    }
    await onAdd({ key: customCategoryKey(label), label: label.trim(), parent_tab: parent });
    setLabel('');
    setParent('other');
    onOpenChange(false);
  };
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent>
        <DialogHeader>
          <DialogTitle>Add Custom Budget Category</DialogTitle>
        </DialogHeader>
        <div className="space-y-1">
          <Label htmlFor="category-name">Category Name *</Label>
          <Input id="category-name" placeholder="e.g., Marketing, Equipment Rental" value={label} onChange={(e) => setLabel(e.target.value)} />
        </div>
        <div className="space-y-1">
          <Label htmlFor="category-parent">Parent Category *</Label>
          <select id="category-parent" className={selectClass} value={parent} onChange={(e) => setParent(e.target.value as ParentTab)}>
            {BUDGET_PARENT_TABS.map((tab) => (
              <option key={tab.key} value={tab.key}>
                {tab.label}
              </option>
            ))}
          </select>
          <p className="text-xs text-muted-foreground">This determines which tab the category appears under</p>
        </div>
        <DialogFooter>
          <Button type="button" variant="outline" onClick={() => onOpenChange(false)}>
            Cancel
          </Button>
          <Button type="button" disabled={!label.trim()} onClick={() => void add()}>
            Add Category
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
