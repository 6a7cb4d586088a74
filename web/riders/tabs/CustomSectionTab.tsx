// One free section of the rider: its title (click to rename), its rich-text content, and deleting it.
import { Trash2 } from 'lucide-react';
import { useEffect, useState } from 'react';
import { useConfirm } from '../../foundation/confirm/useConfirm';
import { useToast } from '../../app/toast/useToast';
import { Button } from '../../foundation/ui/button';
import { Card, CardContent } from '../../foundation/ui/card';
import { Label } from '../../foundation/ui/label';
import { RichTextDisplay, RichTextEditor } from '../../documents/richtext';
import { appClient } from '../../app/wiring/appClient';
import type { RiderCustomSectionRecord } from '../../store/entityMap';
import { AutosaveHint } from '../riderParts';
import { useRefresh } from '../riderQueries';

export function CustomSectionTab({ section, canEdit, lightMode, onDeleted }: { section: RiderCustomSectionRecord; canEdit: boolean; lightMode: boolean; onDeleted: () => void }) {
  const refresh = useRefresh();
  const confirm = useConfirm();
  const { toast } = useToast();
  const [renaming, setRenaming] = useState(false);
  const [title, setTitle] = useState(section.title ?? '');
  const [body, setBody] = useState(section.body ?? '');
  useEffect(() => setTitle(section.title ?? ''), [section.title]);
  useEffect(() => setBody(section.body ?? ''), [section.id]); // eslint-disable-line react-hooks/exhaustive-deps
  const shown = section.title || 'Untitled';

  const rename = async () => {
    setRenaming(false);
    const next = title.trim().slice(0, 60);
    if (!next) {
      setTitle(section.title ?? '');
      return;
    }
    if (next !== section.title) {
      await appClient.entities.RiderCustomSection.update(section.id, { title: next });
      await refresh('riderCustomSections');
    }
  };
  const remove = async () => {
    if (!(await confirm.confirm({ title: 'Delete "' + shown + '"?', message: 'This section and its contents will be removed from the rider.', destructive: true }))) return;
    try {
      await appClient.entities.RiderCustomSection.delete(section.id);
      toast({ title: 'Deleted "' + shown + '"' });
      await refresh('riderCustomSections');
      onDeleted();
    } catch {
      toast({ title: 'Delete failed', variant: 'destructive' });
    }
  };

  return (
    <Card>
      <CardContent className="flex flex-col gap-4 pt-6">
        <div className="flex items-center gap-2">
          {canEdit && renaming ? (
            <input
              autoFocus
              aria-label="Section title"
              maxLength={60}
              className="flex-1 rounded-md border border-border bg-surface px-2 py-1 text-lg font-semibold"
              value={title}
              onChange={(e) => setTitle(e.target.value)}
              onBlur={() => void rename()}
              onKeyDown={(e) => e.key === 'Enter' && void rename()}
            />
          ) : (
            <h2 className={'flex-1 text-lg font-semibold' + (canEdit ? ' cursor-text' : '')} onClick={() => canEdit && setRenaming(true)}>
              {shown}
            </h2>
          )}
          {canEdit && (
            <Button variant="ghost" size="icon" aria-label="Delete section" onClick={() => void remove()}>
              <Trash2 className="h-4 w-4" />
            </Button>
          )}
        </div>
        <Label>Content</Label>
        {canEdit ? (
          <>
            <RichTextEditor
              value={body}
              lightMode={lightMode}
              placeholder="Add anything you'd like included in the exported rider PDF. Format with bold / italic / sizes / highlight to emphasise key points."
              onChange={setBody}
              onBlur={() => {
                if (body !== (section.body ?? '')) void appClient.entities.RiderCustomSection.update(section.id, { body }).then(() => refresh('riderCustomSections'));
              }}
            />
            <AutosaveHint text="Autosaves when you tab / click away." />
          </>
        ) : (
          <RichTextDisplay content={body} />
        )}
      </CardContent>
    </Card>
  );
}
