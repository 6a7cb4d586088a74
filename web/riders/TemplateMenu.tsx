// The rider header's template menu: save the pack as a template, apply one, delete one's own.
import { ChevronDown, Trash2 } from 'lucide-react';
import { useState } from 'react';
import { useConfirm } from '../foundation/confirm/useConfirm';
import { useToast } from '../app/toast/useToast';
import { Button } from '../foundation/ui/button';
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from '../foundation/ui/dialog';
import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuLabel, DropdownMenuSeparator, DropdownMenuTrigger } from '../foundation/ui/dropdown-menu';
import { Input } from '../foundation/ui/input';
import { Label } from '../foundation/ui/label';
import { appClient } from '../app/wiring/appClient';
import type { RiderPackRecord, RiderTemplateRecord } from '../store/entityMap';
import { useRefresh, useRiderTemplates } from './riderQueries';
import { entityRiderStore } from './riderStore';
import { applyTemplateToPack, snapshotPackToTemplateData, type TemplateData } from './riderTemplates';

export function TemplateMenu({ pack, canEdit, userId }: { pack: RiderPackRecord; canEdit: boolean; userId: string }) {
  const templates = useRiderTemplates(userId);
  const refresh = useRefresh();
  const confirm = useConfirm();
  const { toast } = useToast();
  const [saving, setSaving] = useState(false);
  const [name, setName] = useState('');
  const [description, setDescription] = useState('');

  const save = async () => {
    if (!name.trim()) return;
    try {
      await appClient.entities.RiderTemplate.create({
        name: name.trim().slice(0, 80),
        description: description.trim().slice(0, 300) || null,
        created_by: userId,
        artist_id: null,
        is_system_template: false,
        template_data: await snapshotPackToTemplateData(pack, entityRiderStore),
      });
      toast({ title: 'Template "' + name.trim() + '" saved' });
      setSaving(false);
      setName('');
      setDescription('');
      await refresh('riderTemplates');
    } catch {
      toast({ title: 'Failed to save template', variant: 'destructive' });
    }
  };
  const apply = async (template: RiderTemplateRecord) => {
    const ok = await confirm.confirm({
      title: 'Apply "' + template.name + '"?',
      message: "This replaces the current pack's channels, backline, hospitality, and notes with the template's contents. Contacts and attachments are untouched.",
      confirmText: 'Apply template',
      destructive: true,
    });
    if (!ok) return;
    try {
      await applyTemplateToPack(pack, template.template_data as TemplateData, entityRiderStore);
      toast({ title: 'Applied template "' + template.name + '"' });
    } catch {
      toast({ title: 'Failed to apply template', variant: 'destructive' });
    }
    await refresh('riderPacks', 'riderChannels', 'riderBackline', 'riderHospitality', 'riderCustomSections', 'riderPartyMembers');
  };
  const remove = async (template: RiderTemplateRecord) => {
    const ok = await confirm.confirm({
      title: 'Delete "' + template.name + '"?',
      message: 'This removes the template from your account. Any rider packs already built from it are untouched.',
      destructive: true,
    });
    if (!ok) return;
    try {
      await appClient.entities.RiderTemplate.delete(template.id);
      toast({ title: 'Deleted template "' + template.name + '"' });
      await refresh('riderTemplates');
    } catch {
      toast({ title: 'Failed to delete template', variant: 'destructive' });
    }
  };
  const list = templates.data ?? [];

  return (
    <>
      <DropdownMenu>
        <DropdownMenuTrigger asChild>
          <Button variant="secondary" size="sm">
            Templates <ChevronDown className="h-4 w-4" />
          </Button>
        </DropdownMenuTrigger>
        <DropdownMenuContent align="end" className="w-72">
          {canEdit && (
            <>
              <DropdownMenuItem onSelect={() => setSaving(true)}>Save current as template…</DropdownMenuItem>
              <DropdownMenuSeparator />
            </>
          )}
          <DropdownMenuLabel>Apply template</DropdownMenuLabel>
          {list.length === 0 && <p className="px-2 py-1.5 text-sm text-muted-foreground">No templates yet</p>}
          {list.map((template) => (
            <div key={template.id} className="flex items-center gap-1">
              <DropdownMenuItem className="flex-1 flex-col items-start" disabled={!canEdit} onSelect={() => void apply(template)}>
                <span>{template.name}</span>
                {template.description && <span className="text-xs text-muted-foreground">{template.description}</span>}
              </DropdownMenuItem>
              {!template.is_system_template && template.created_by === userId && (
                <Button variant="ghost" size="icon" aria-label={'Delete template ' + template.name} onClick={() => void remove(template)}>
                  <Trash2 className="h-4 w-4" />
                </Button>
              )}
            </div>
          ))}
        </DropdownMenuContent>
      </DropdownMenu>
      <Dialog open={saving} onOpenChange={setSaving}>
        <DialogContent>
          <DialogHeader>
            <DialogTitle>Save as rider template</DialogTitle>
            <DialogDescription>
              Snapshots this pack's channels, backline, hospitality and notes. Contacts and attachments are not included so you can reuse the template across any of your artists.
            </DialogDescription>
          </DialogHeader>
          <form
            className="flex flex-col gap-2"
            onSubmit={(e) => {
              e.preventDefault();
              void save();
            }}
          >
            <Label htmlFor="template-name">Name</Label>
            <Input id="template-name" maxLength={80} placeholder="e.g. 5-piece rock band" value={name} onChange={(e) => setName(e.target.value)} />
            <Label htmlFor="template-description">
              Description <span className="text-muted-foreground">(optional)</span>
            </Label>
            <textarea
              id="template-description"
              maxLength={300}
              className="min-h-20 rounded-md border border-border bg-surface px-3 py-2 text-sm"
              placeholder="Notes about what this template covers…"
              value={description}
              onChange={(e) => setDescription(e.target.value)}
            />
            <DialogFooter>
              <Button type="button" variant="secondary" onClick={() => setSaving(false)}>
                Cancel
              </Button>
              <Button type="submit" disabled={!name.trim()}>
                Save template
              </Button>
            </DialogFooter>
          </form>
        </DialogContent>
      </Dialog>
    </>
  );
}
