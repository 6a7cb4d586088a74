// "Edit Advance Form Templates": per category the form's title and description, the e-mail's body and
// sign-off, the files and rider sent with it, and the questions of the form.
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { GripVertical, Plus, Trash2, Upload, X } from 'lucide-react';
import { useEffect, useState } from 'react';
import { Button } from '../../foundation/ui/button';
import { Dialog, DialogContent, DialogFooter, DialogHeader, DialogTitle } from '../../foundation/ui/dialog';
import { Input } from '../../foundation/ui/input';
import { Label } from '../../foundation/ui/label';
import { Tabs, TabsContent, TabsList, TabsTrigger } from '../../foundation/ui/tabs';
import { remoteActions } from '../../backend/remoteActions';
import { RichTextEditor } from '../../documents/richtext/RichTextEditor';
import { appClient } from '../../app/wiring/appClient';
import type { RiderPackRecord } from '../../store/entityMap';
import { STANDARD_CATEGORIES, capitalised, type AdvanceFormTemplate } from '../advanceRecords';
import { draftOf, moved, newQuestion, templateValues, type TemplateDraft } from './templateSave';

const QUESTION_TYPES = [
  ['text', 'Short Text'],
  ['textarea', 'Long Text'],
  ['email', 'Email'],
  ['phone', 'Phone'],
  ['number', 'Number'],
  ['upload', 'File Upload'],
] as const;

interface Props {
  open: boolean;
  tourId: string;
  artistName: string;
  templates: AdvanceFormTemplate[];
  lightMode: boolean;
  onClose(): void;
}

/** The artist's rider packs: the tour's own first, then the artist's defaults, then the rest. */
function orderedPacks(packs: RiderPackRecord[], tourId: string): RiderPackRecord[] {
  const rank = (p: RiderPackRecord) => (p.tour_id === tourId ? 0 : !p.tour_id && p.is_artist_default ? 1 : 2);
  return [...packs].sort((a, b) => rank(a) - rank(b));
}

export function TemplateEditor({ open, tourId, artistName, templates, lightMode, onClose }: Props) {
  const queryClient = useQueryClient();
  const [tab, setTab] = useState<string>('general');
  const [drafts, setDrafts] = useState<Record<string, TemplateDraft>>({});
  const [saving, setSaving] = useState(false);
  const [dragged, setDragged] = useState<number | null>(null);
  const packs = useQuery({
    queryKey: ['riderPacks', artistName, tourId],
    queryFn: async () => orderedPacks((await appClient.entities.RiderPack.filter({ artist_name: artistName })) as unknown as RiderPackRecord[], tourId),
    enabled: open && Boolean(artistName),
  });

  useEffect(() => {
    if (open) setDrafts(Object.fromEntries(STANDARD_CATEGORIES.map((c) => [c, draftOf(templates.find((t) => t.name === c))])));
  }, [open, templates]);

  const draft = drafts[tab];
  const change = (values: Partial<TemplateDraft>) => setDrafts((all) => ({ ...all, [tab]: { ...all[tab], ...values } }));

  const upload = async (files: FileList | null) => {
    for (const file of Array.from(files ?? [])) {
      const path = 'advance-attachments/' + tourId + '/' + Date.now() + '_' + file.name;
      const { error } = await remoteActions.upload('attachments', path, file);
      if (error) {
        console.error('[advance] template file upload failed:', error.message);
        continue;
      }
      const url = remoteActions.publicUrl('attachments', path);
      setDrafts((all) => ({ ...all, [tab]: { ...all[tab], files: [...all[tab].files, { name: file.name, url, size: file.size }] } }));
    }
  };

  const save = async () => {
    if (!draft) return;
    setSaving(true);
    const existing = templates.find((t) => t.name === tab);
    try {
      const values = templateValues(tourId, tab, draft, existing);
      if (existing) await appClient.entities.AdvanceFormTemplate.update(existing.id, values);
      else await appClient.entities.AdvanceFormTemplate.create(values);
      await queryClient.invalidateQueries({ queryKey: ['advanceTemplates', tourId] });
      onClose();
    } catch (error) {
      console.error('[advance] saving the template failed:', error);
    } finally {
      setSaving(false);
    }
  };

  return (
    <Dialog open={open} onOpenChange={(next) => !next && onClose()}>
      <DialogContent className="max-h-[90vh] max-w-3xl overflow-y-auto">
        <DialogHeader>
          <DialogTitle>Edit Advance Form Templates</DialogTitle>
        </DialogHeader>
        <Tabs value={tab} onValueChange={setTab}>
          <TabsList>
            {STANDARD_CATEGORIES.map((c) => (
              <TabsTrigger key={c} value={c}>
                {capitalised(c)}
              </TabsTrigger>
            ))}
          </TabsList>
          {draft && (
            <TabsContent value={tab} className="mt-4 flex flex-col gap-4 text-sm">
              <div className="flex flex-col gap-1">
                <Label htmlFor="template-title">Form Title</Label>
                <Input id="template-title" value={draft.title} onChange={(e) => change({ title: e.target.value })} placeholder="e.g., General Advance Information" />
              </div>
              <div className="flex flex-col gap-1">
                <Label htmlFor="template-description">Description</Label>
                <textarea
                  id="template-description"
                  className="min-h-[4rem] rounded-md border border-border bg-surface px-3 py-2"
                  value={draft.description}
                  onChange={(e) => change({ description: e.target.value })}
                />
              </div>
              <div className="flex flex-col gap-1">
                <Label>Email Body</Label>
                <RichTextEditor value={draft.email_body} onChange={(html) => change({ email_body: html })} lightMode={lightMode} />
                <p className="text-xs text-muted-foreground">Formatting (bold, italic, links, lists) carries through to the advance email.</p>
              </div>
              <div className="flex flex-col gap-1">
                <Label>Email Sign-off</Label>
                <RichTextEditor value={draft.email_signoff} onChange={(html) => change({ email_signoff: html })} placeholder="Thanks, The Tourvane Team" lightMode={lightMode} />
                <p className="text-xs text-muted-foreground">This will appear at the end of advance emails for this category.</p>
              </div>
              <fieldset className="flex flex-col gap-2 rounded-lg border border-border p-3">
                <legend className="px-1 font-medium">Attachments</legend>
                <label className="flex items-center gap-2">
                  <input type="checkbox" checked={draft.attach_rider} onChange={(e) => change({ attach_rider: e.target.checked })} /> Attach Tour Rider
                </label>
                {draft.attach_rider &&
                  ((packs.data ?? []).length === 0 ? (
                    <p className="text-muted-foreground">No riders found for this artist. Create a rider in the Riders module first.</p>
                  ) : (
                    <select
                      aria-label="Rider"
                      className="rounded-md border border-border bg-surface px-2 py-1"
                      value={draft.rider_id ?? ''}
                      onChange={(e) => change({ rider_id: e.target.value || null })}
                    >
                      <option value="">Choose a rider</option>
                      {(packs.data ?? []).map((p) => (
                        <option key={p.id} value={p.id}>
                          {(p.title as string) || 'Untitled Rider'} {p.tour_id ? '(Tour)' : '(Default)'}
                        </option>
                      ))}
                    </select>
                  ))}
                {draft.attach_rider && <p className="text-xs text-muted-foreground">A PDF version of the rider will be automatically generated and attached to the advance email.</p>}
                <label className="flex cursor-pointer items-center gap-2 self-start rounded-md border border-border px-3 py-1.5 hover:bg-surface-raised">
                  <Upload className="h-4 w-4" aria-hidden /> Upload Files
                  <input type="file" multiple className="hidden" onChange={(e) => void upload(e.target.files)} />
                </label>
                <p className="text-xs text-muted-foreground">PDFs, images, documents</p>
                {draft.files.map((file, index) => (
                  <div key={file.url} className="flex items-center gap-2">
                    <span className="min-w-0 flex-1 truncate">{file.name}</span>
                    <button type="button" aria-label={'Remove ' + file.name} onClick={() => change({ files: draft.files.filter((_, i) => i !== index) })}>
                      <X className="h-4 w-4" aria-hidden />
                    </button>
                  </div>
                ))}
              </fieldset>
              <div className="flex flex-col gap-2">
                <div className="flex items-center justify-between">
                  <span className="font-medium">Questions</span>
                  <Button size="sm" variant="secondary" onClick={() => change({ questions: [...draft.questions, newQuestion(Date.now())] })}>
                    <Plus className="h-4 w-4" aria-hidden /> Add Question
                  </Button>
                </div>
                {draft.questions.length === 0 && <p className="text-muted-foreground">No questions yet. Click "Add Question" to start.</p>}
                {draft.questions.map((question, index) => (
                  <div
                    key={question.id}
                    draggable
                    onDragStart={() => setDragged(index)}
                    onDragOver={(e) => e.preventDefault()}
                    onDrop={() => {
                      if (dragged !== null && dragged !== index) change({ questions: moved(draft.questions, dragged, index) });
                      setDragged(null);
                    }}
                    className="flex flex-wrap items-center gap-2 rounded-lg border border-border p-2"
                    data-testid="template-question"
                  >
                    <GripVertical className="h-4 w-4 cursor-grab text-muted-foreground" aria-hidden />
                    <Input
                      className="min-w-[12rem] flex-1"
                      aria-label="Question text"
                      value={question.label}
                      onChange={(e) => change({ questions: draft.questions.map((q, i) => (i === index ? { ...q, label: e.target.value } : q)) })}
                    />
                    <select
                      aria-label="Question type"
                      className="rounded-md border border-border bg-surface px-2 py-1"
                      value={question.type}
                      onChange={(e) => change({ questions: draft.questions.map((q, i) => (i === index ? { ...q, type: e.target.value } : q)) })}
                    >
                      {QUESTION_TYPES.map(([value, label]) => (
                        <option key={value} value={value}>
                          {label}
                        </option>
                      ))}
                    </select>
                    <label className="flex items-center gap-1">
                      <input
                        type="checkbox"
                        checked={Boolean(question.required)}
                        onChange={(e) => change({ questions: draft.questions.map((q, i) => (i === index ? { ...q, required: e.target.checked } : q)) })}
                      />
                      Required
                    </label>
                    <button type="button" aria-label="Delete question" onClick={() => change({ questions: draft.questions.filter((_, i) => i !== index) })}>
                      <Trash2 className="h-4 w-4" aria-hidden />
                    </button>
                  </div>
                ))}
              </div>
            </TabsContent>
          )}
        </Tabs>
        <DialogFooter>
          <Button variant="secondary" onClick={onClose}>
            Cancel
          </Button>
          <Button onClick={() => void save()} disabled={saving}>
            {saving ? 'Saving…' : 'Save Template'}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
