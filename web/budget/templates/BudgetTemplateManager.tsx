// "Budget Templates": the user's own templates (create, edit, duplicate, delete) beside the pre-built ones.
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { ChevronDown, ChevronRight, Copy, Pencil, Plus, Trash2, X } from 'lucide-react';
import { useState } from 'react';
import { useConfirm } from '../../foundation/confirm/useConfirm';
import { Button } from '../../foundation/ui/button';
import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from '../../foundation/ui/dialog';
import { Input } from '../../foundation/ui/input';
import { Label } from '../../foundation/ui/label';
import { Tabs, TabsContent, TabsList, TabsTrigger } from '../../foundation/ui/tabs';
import { selectClass } from '../editors/fieldStyles';
import {
  TEMPLATE_APPLIES_TO,
  TEMPLATE_COST_TYPES,
  TEMPLATE_CURRENCIES,
  builtInTemplateCategories,
  newTemplateItem,
  sortedTemplates,
  templateItemCount,
  type TemplateCategory,
  type TemplateData,
  type TemplateItem,
} from './templateTypes';
import { TEMPLATE_KEYS, deleteTemplate, listTemplates, saveTemplate, type TemplateRecord } from './templateStore';
import { toast } from '../../foundation/ui/toaster';

export interface BudgetTemplateManagerProps {
  open: boolean;
  onOpenChange(open: boolean): void;
  artistId: string | null;
}

interface Draft {
  id: string | null;
  name: string;
  description: string;
  currency: string;
  includes_vat: boolean;
  categories: TemplateCategory[];
}

const blankDraft = (): Draft => ({ id: null, name: '', description: '', currency: 'GBP', includes_vat: true, categories: builtInTemplateCategories() });
const copyCategories = (data: unknown): TemplateCategory[] => structuredClone((data as Partial<TemplateData> | null)?.categories ?? builtInTemplateCategories());

export function BudgetTemplateManager({ open, onOpenChange, artistId }: BudgetTemplateManagerProps) {
  const queryClient = useQueryClient();
  const { confirm } = useConfirm();
  const templates = useQuery({ queryKey: TEMPLATE_KEYS.all, queryFn: listTemplates, staleTime: 60_000, enabled: open });
  const [tab, setTab] = useState('mine');
  const [draft, setDraft] = useState<Draft>(blankDraft);
  const [openBlocks, setOpenBlocks] = useState<Set<string>>(new Set());
  const [saving, setSaving] = useState(false);
  const all = sortedTemplates(templates.data ?? []);
  const mine = all.filter((t) => !t.is_system_template);
  const system = all.filter((t) => t.is_system_template);

  const refresh = () => Promise.all(Object.values(TEMPLATE_KEYS).map((queryKey) => queryClient.invalidateQueries({ queryKey })));
  const edit = (next: Draft) => {
    setDraft(next);
    setOpenBlocks(new Set());
    setTab('edit');
  };
  const record = (d: Draft) => ({
    name: d.name.trim(),
    description: d.description.trim(),
    currency: d.currency,
    includes_vat: d.includes_vat,
    is_system_template: false,
    artist_id: artistId,
    template_data: { categories: d.categories },
  });
  const save = async () => {
    setSaving(true);
    try {
      await saveTemplate(draft.id, record(draft));
      await refresh();
      setDraft(blankDraft());
      setTab('mine');
    } catch (error) {
      toast.error(error instanceof Error ? error.message : String(error));
    } finally {
      setSaving(false);
    }
  };
  const duplicate = async (template: TemplateRecord) => {
    await saveTemplate(
      null,
      record({
        id: null,
        name: `${template.name ?? ''} (Copy)`,
        description: template.description ?? '',
        currency: template.currency ?? 'GBP',
        includes_vat: template.includes_vat !== false,
        categories: copyCategories(template.template_data),
      }),
    );
    await refresh();
  };
  const remove = async (template: TemplateRecord) => {
    const ok = await confirm({ title: 'Delete Template?', message: 'This action cannot be undone. The template will be permanently deleted.', confirmText: 'Delete', destructive: true });
    if (!ok) return;
    await deleteTemplate(template.id);
    await refresh();
  };
  const setItems = (key: string, change: (items: TemplateItem[]) => TemplateItem[]) =>
    setDraft({ ...draft, categories: draft.categories.map((c) => (c.key === key ? { ...c, items: change(c.items) } : c)) });
  const toggleBlock = (key: string, force?: boolean) => {
    const next = new Set(openBlocks);
    if (force ?? !next.has(key)) next.add(key);
    else next.delete(key);
    setOpenBlocks(next);
  };

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="max-h-[90vh] max-w-3xl! overflow-y-auto">
        <DialogHeader>
          <DialogTitle>Budget Templates</DialogTitle>
          <DialogDescription>Create and manage your custom budget templates</DialogDescription>
        </DialogHeader>
        <Tabs value={tab} onValueChange={setTab} className="min-w-0">
          <TabsList>
            <TabsTrigger value="mine">My Templates</TabsTrigger>
            <TabsTrigger value="edit">{draft.id ? 'Edit Template' : 'Create Template'}</TabsTrigger>
          </TabsList>
          <TabsContent value="mine" className="space-y-4">
            <Button type="button" size="sm" onClick={() => edit(blankDraft())}>
              <Plus className="h-4 w-4" aria-hidden /> Create New Template
            </Button>
            <div className="space-y-2">
              <h3 className="text-sm font-semibold">Your Templates ({mine.length})</h3>
              {mine.length === 0 ? (
                <div className="rounded-md border border-dashed border-border p-4 text-center text-sm">
                  <p className="font-medium">No custom templates yet</p>
                  <p className="text-muted-foreground">Create one or duplicate from a pre-built template</p>
                </div>
              ) : (
                mine.map((t) => (
                  <div key={t.id} className="flex items-center gap-3 rounded-md border border-border p-3 text-sm" data-testid="user-template">
                    <div className="min-w-0 flex-1">
                      <p className="font-medium">{t.name}</p>
                      {t.description ? <p className="text-muted-foreground">{t.description}</p> : null}
                      <p className="text-xs text-muted-foreground">
                        {templateItemCount(t.template_data)} items · {t.currency ?? 'GBP'}
                      </p>
                    </div>
                    <Button
                      type="button"
                      size="icon"
                      variant="ghost"
                      aria-label="Edit template"
                      onClick={() =>
                        edit({
                          id: t.id,
                          name: t.name ?? '',
                          description: t.description ?? '',
                          currency: t.currency ?? 'GBP',
                          includes_vat: t.includes_vat !== false,
                          categories: copyCategories(t.template_data),
                        })
                      }
                    >
                      <Pencil className="h-4 w-4" aria-hidden />
                    </Button>
                    <Button type="button" size="icon" variant="ghost" aria-label="Duplicate template" onClick={() => void duplicate(t)}>
                      <Copy className="h-4 w-4" aria-hidden />
                    </Button>
                    <Button type="button" size="icon" variant="ghost" aria-label="Delete template" onClick={() => void remove(t)}>
                      <Trash2 className="h-4 w-4" aria-hidden />
                    </Button>
                  </div>
                ))
              )}
            </div>
            {system.length > 0 ? (
              <div className="space-y-2">
                <h3 className="text-sm font-semibold">Duplicate from Pre-built Templates</h3>
                <p className="text-xs text-muted-foreground">Start from a system template and customize it to your needs</p>
                {system.map((t) => (
                  <div key={t.id} className="flex items-center justify-between gap-3 rounded-md border border-border p-3 text-sm">
                    <span className="font-medium">{t.name}</span>
                    <Button type="button" size="sm" variant="outline" onClick={() => void duplicate(t)}>
                      Duplicate
                    </Button>
                  </div>
                ))}
              </div>
            ) : null}
          </TabsContent>
          <TabsContent value="edit" className="space-y-4">
            <div className="space-y-1">
              <Label htmlFor="template-name">Template Name *</Label>
              <Input id="template-name" placeholder="e.g., My Tour Budget" value={draft.name} onChange={(e) => setDraft({ ...draft, name: e.target.value })} />
            </div>
            <div className="space-y-1">
              <Label htmlFor="template-description">Description</Label>
              <Input
                id="template-description"
                placeholder="Brief description of when to use this template"
                value={draft.description}
                onChange={(e) => setDraft({ ...draft, description: e.target.value })}
              />
            </div>
            <div className="grid gap-3 sm:grid-cols-2">
              <div className="space-y-1">
                <Label htmlFor="template-currency">Default Currency</Label>
                <select id="template-currency" className={selectClass} value={draft.currency} onChange={(e) => setDraft({ ...draft, currency: e.target.value })}>
                  {TEMPLATE_CURRENCIES.map((c) => (
                    <option key={c.value} value={c.value}>
                      {c.label}
                    </option>
                  ))}
                </select>
              </div>
              <div className="space-y-1">
                <Label htmlFor="template-vat">VAT Treatment</Label>
                <select id="template-vat" className={selectClass} value={draft.includes_vat ? 'vat' : 'none'} onChange={(e) => setDraft({ ...draft, includes_vat: e.target.value === 'vat' })}>
                  <option value="vat">Include VAT (20%)</option>
                  <option value="none">No VAT</option>
                </select>
              </div>
            </div>
            <div className="space-y-2">
              <h3 className="text-sm font-semibold">Line Items ({templateItemCount({ categories: draft.categories })} total)</h3>
              {draft.categories.map((category) => (
                <div key={category.key} className="rounded-md border border-border">
                  <div className="flex items-center gap-2 px-3 py-2 text-sm">
                    <button type="button" className="flex flex-1 items-center gap-2 text-left" onClick={() => toggleBlock(category.key)}>
                      {openBlocks.has(category.key) ? <ChevronDown className="h-4 w-4" aria-hidden /> : <ChevronRight className="h-4 w-4" aria-hidden />}
                      <span className="font-medium">{category.label}</span>
                      <span className="text-xs text-muted-foreground">({category.items.length})</span>
                    </button>
                    <Button
                      type="button"
                      size="icon"
                      variant="ghost"
                      aria-label={`Add item to ${category.label}`}
                      onClick={() => {
                        setItems(category.key, (items) => [...items, newTemplateItem()]);
                        toggleBlock(category.key, true);
                      }}
                    >
                      <Plus className="h-4 w-4" aria-hidden />
                    </Button>
                  </div>
                  {openBlocks.has(category.key) ? (
                    <div className="space-y-2 border-t border-border p-3">
                      {category.items.length === 0 ? <p className="text-xs text-muted-foreground">No items. Click + to add.</p> : null}
                      {category.items.map((item, index) => {
                        const change = (patch: Partial<TemplateItem>) => setItems(category.key, (items) => items.map((it, i) => (i === index ? { ...it, ...patch } : it)));
                        return (
                          <div key={index} className="grid grid-cols-[minmax(0,1fr)_5rem_8.5rem_11rem_auto] items-center gap-2">
                            <Input aria-label="Description" placeholder="Description" value={item.description} onChange={(e) => change({ description: e.target.value })} />
                            <Input aria-label="Cost" placeholder="Cost" type="number" value={String(item.unit_cost)} onChange={(e) => change({ unit_cost: Number(e.target.value) || 0 })} />
                            <select aria-label="Cost type" className={selectClass} value={item.cost_type} onChange={(e) => change({ cost_type: e.target.value })}>
                              {TEMPLATE_COST_TYPES.map((c) => (
                                <option key={c.value} value={c.value}>
                                  {c.label}
                                </option>
                              ))}
                            </select>
                            <select aria-label="Applies to" className={selectClass} value={item.applies_to} onChange={(e) => change({ applies_to: e.target.value })}>
                              {TEMPLATE_APPLIES_TO.map((c) => (
                                <option key={c.value} value={c.value}>
                                  {c.label}
                                </option>
                              ))}
                            </select>
                            <Button type="button" size="icon" variant="ghost" aria-label="Remove item" onClick={() => setItems(category.key, (items) => items.filter((_, i) => i !== index))}>
                              <X className="h-4 w-4" aria-hidden />
                            </Button>
                          </div>
                        );
                      })}
                    </div>
                  ) : null}
                </div>
              ))}
            </div>
            <div className="flex justify-end gap-2">
              <Button
                type="button"
                variant="outline"
                onClick={() => {
                  setDraft(blankDraft());
                  setTab('mine');
                }}
              >
                Cancel
              </Button>
              <Button type="button" disabled={saving || !draft.name.trim()} onClick={() => void save()}>
                {saving ? 'Saving...' : draft.id ? 'Update Template' : 'Save Template'}
              </Button>
            </div>
          </TabsContent>
        </Tabs>
      </DialogContent>
    </Dialog>
  );
}
