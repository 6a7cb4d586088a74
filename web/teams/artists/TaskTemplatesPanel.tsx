// Reusable checklists of an artist; each item is dated relative to the show day when applied to a tour.
import { ChevronDown, ChevronRight, Pencil, Plus, Trash2 } from 'lucide-react';
import { useCallback, useEffect, useState } from 'react';
import { Button } from '../../foundation/ui/button';
import { Input } from '../../foundation/ui/input';
import { toast } from '../../foundation/ui/toaster';
import type { ArtistStore } from './artistStore';
import type { TaskTemplate, TaskTemplateItem } from './artistTypes';
import { errorMessage, textareaClass } from './fields';
import { itemCount, offsetBadge, parseOffset, sortedItems } from './templateRules';

interface TemplateWithItems {
  template: TaskTemplate;
  items: TaskTemplateItem[];
}

const showError = (error: unknown) => toast.error('Error', { description: errorMessage(error) });

export function TaskTemplatesPanel({ store, artistId, artistName }: { store: ArtistStore; artistId: string; artistName: string }) {
  const [templates, setTemplates] = useState<TemplateWithItems[]>([]);
  const [newName, setNewName] = useState('');
  const [openId, setOpenId] = useState<string | null>(null);
  const [renaming, setRenaming] = useState<{ id: string; name: string } | null>(null);

  const load = useCallback(async () => {
    const found = await store.records.TaskTemplate.filter({ artist_id: artistId });
    const withItems: TemplateWithItems[] = [];
    for (const template of found) {
      const items = await store.records.TaskTemplateItem.filter({ template_id: template.id }).catch(() => []);
      withItems.push({ template, items: sortedItems(items) });
    }
    setTemplates(withItems);
  }, [store, artistId]);

  useEffect(() => {
    load().catch(showError);
  }, [load]);

  const run = (action: () => Promise<unknown>) => action().then(load).catch(showError);

  async function createTemplate() {
    const name = newName.trim();
    if (!name) return;
    try {
      const created = await store.records.TaskTemplate.create({ artist_id: artistId, name, applies_to_day_types: ['show_day'], is_active: true });
      setNewName('');
      setOpenId(created.id);
      await load();
    } catch (error) {
      showError(error);
    }
  }

  function saveRename() {
    if (!renaming) return;
    const { id, name } = renaming;
    setRenaming(null);
    if (name.trim()) void run(() => store.records.TaskTemplate.update(id, { name: name.trim() }));
  }

  return (
    <div className="flex flex-col gap-3 text-sm">
      <p className="text-muted-foreground">
        Templates are reusable checklists for {artistName}. Each item has an offset relative to the show day (e.g. &quot;-1&quot; for the day before). Apply
        a template to a tour from the to-do panel.
      </p>
      <div className="flex gap-2">
        <Input
          placeholder="New template name (e.g. Pre-show checklist)"
          value={newName}
          onChange={(event) => setNewName(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === 'Enter') void createTemplate();
          }}
        />
        <Button onClick={() => void createTemplate()} disabled={!newName.trim()}>
          <Plus className="h-4 w-4" /> New
        </Button>
      </div>
      {templates.length === 0 ? <p className="text-muted-foreground">No templates yet. Add one above.</p> : null}
      {templates.map(({ template, items }) => {
        const open = openId === template.id;
        return (
          <div key={template.id} className="rounded-xl border border-border" data-testid="template-row">
            <div className="flex items-center gap-2 p-2">
              <Button variant="ghost" size="icon" aria-label={open ? 'Collapse' : 'Expand'} onClick={() => setOpenId(open ? null : template.id)}>
                {open ? <ChevronDown className="h-4 w-4" /> : <ChevronRight className="h-4 w-4" />}
              </Button>
              {renaming?.id === template.id ? (
                <Input
                  aria-label="Template name"
                  autoFocus
                  value={renaming.name}
                  onChange={(event) => setRenaming({ id: template.id, name: event.target.value })}
                  onKeyDown={(event) => {
                    if (event.key === 'Enter') saveRename();
                    if (event.key === 'Escape') setRenaming(null);
                  }}
                />
              ) : (
                <span className="mr-auto font-medium">{String(template.name ?? '')}</span>
              )}
              <span className="text-muted-foreground">{itemCount(items.length)}</span>
              <Button variant="ghost" size="icon" aria-label="Rename template" onClick={() => setRenaming({ id: template.id, name: String(template.name ?? '') })}>
                <Pencil className="h-4 w-4" />
              </Button>
              <Button variant="ghost" size="icon" aria-label="Delete template" onClick={() => void run(() => store.records.TaskTemplate.delete(template.id))}>
                <Trash2 className="h-4 w-4" />
              </Button>
            </div>
            {open ? <TemplateItems store={store} templateId={template.id} items={items} onChanged={load} /> : null}
          </div>
        );
      })}
    </div>
  );
}

function TemplateItems({ store, templateId, items, onChanged }: { store: ArtistStore; templateId: string; items: TaskTemplateItem[]; onChanged: () => Promise<void> }) {
  const [title, setTitle] = useState('');
  const [offset, setOffset] = useState('');
  const [editing, setEditing] = useState<{ id: string; title: string; offset: string; notes: string } | null>(null);
  const run = (action: () => Promise<unknown>) => action().then(onChanged).catch(showError);

  function add() {
    if (!title.trim()) return;
    const record = { template_id: templateId, title: title.trim(), days_offset: parseOffset(offset), sort_order: items.length };
    setTitle('');
    setOffset('');
    void run(() => store.records.TaskTemplateItem.create(record));
  }

  function saveEdit() {
    if (!editing) return;
    const { id, ...typed } = editing;
    setEditing(null);
    void run(() => store.records.TaskTemplateItem.update(id, { title: typed.title.trim(), days_offset: parseOffset(typed.offset), notes: typed.notes.trim() || null }));
  }

  return (
    <div className="flex flex-col gap-2 border-t border-border p-3">
      {items.length === 0 ? <p className="text-muted-foreground">No items yet — add one below.</p> : null}
      {items.map((item) =>
        editing?.id === item.id ? (
          <div key={item.id} className="flex flex-col gap-2 rounded-lg border border-border p-2">
            <div className="flex gap-2">
              <Input aria-label="Item title" value={editing.title} onChange={(event) => setEditing({ ...editing, title: event.target.value })} />
              <Input aria-label="Offset" className="w-20" value={editing.offset} onChange={(event) => setEditing({ ...editing, offset: event.target.value })} />
            </div>
            <textarea className={textareaClass} placeholder="Notes (optional)" value={editing.notes} onChange={(event) => setEditing({ ...editing, notes: event.target.value })} />
            <div className="flex justify-end gap-2">
              <Button variant="outline" size="sm" onClick={() => setEditing(null)}>
                Cancel
              </Button>
              <Button size="sm" onClick={saveEdit}>
                Save
              </Button>
            </div>
          </div>
        ) : (
          <div key={item.id} className="flex items-center gap-2">
            <button
              type="button"
              className="flex flex-1 items-center gap-2 rounded-lg px-2 py-1 text-left hover:bg-surface-raised"
              onClick={() => setEditing({ id: item.id, title: String(item.title ?? ''), offset: String(item.days_offset ?? 0), notes: String(item.notes ?? '') })}
            >
              <span className="rounded-md bg-primary/15 px-1.5 py-0.5 font-mono text-xs text-primary">{offsetBadge(item.days_offset)}</span>
              <span>{String(item.title ?? '')}</span>
              {item.notes ? <span className="text-xs text-muted-foreground">has notes</span> : null}
            </button>
            <Button variant="ghost" size="icon" aria-label="Delete item" onClick={() => void run(() => store.records.TaskTemplateItem.delete(item.id))}>
              <Trash2 className="h-4 w-4" />
            </Button>
          </div>
        ),
      )}
      <div className="flex gap-2">
        <Input placeholder="Item title (e.g. Send rider to promoter)" value={title} onChange={(event) => setTitle(event.target.value)} onKeyDown={(event) => (event.key === 'Enter' ? add() : undefined)} />
        <Input aria-label="Offset days" title="Days relative to show day (-1 = day before)" className="w-20" placeholder="0" value={offset} onChange={(event) => setOffset(event.target.value)} />
        <Button size="icon" aria-label="Add item" onClick={add}>
          <Plus className="h-4 w-4" />
        </Button>
      </div>
      <p className="text-xs text-muted-foreground">Offset is days relative to the show: -1 = day before, 0 = day of, +1 = day after.</p>
    </div>
  );
}
