// One directory record in the administrators' editor: grouped fields, a patch of the touched fields, the
// shared documents and deleting the record.
import { useQueryClient } from '@tanstack/react-query';
import { ExternalLink, FileText, Trash2, Upload } from 'lucide-react';
import { useRef, useState, type ChangeEvent } from 'react';
import { useConfirm } from '../../foundation/confirm/useConfirm';
import { Button } from '../../foundation/ui/button';
import { Input } from '../../foundation/ui/input';
import { Label } from '../../foundation/ui/label';
import { toast } from '../../foundation/ui/toaster';
import { textareaClass } from '../../teams/pageParts';
import { editorPatch } from '../adminListing';
import { refreshAfterAdminWrite } from '../canonicalQueries';
import { appendVenueSpec, deleteVenue, removeVenueSpec, updateVenue, uploadVenueSpec } from '../directoryApi';
import { EDITOR_GROUPS, fieldByKey, fieldText } from '../directoryFields';
import { specObjectPath } from '../../documents/storedFiles/specFiles';
import type { CanonicalVenue, SharedSpecDocument } from '../venueRecord';
import { webHref } from '../venueValues';

export const ACCEPTED_DOCUMENTS = 'application/pdf,image/*,.doc,.docx,.xls,.xlsx,.txt,.csv';

const messageOf = (error: unknown) => (error instanceof Error ? error.message : String(error));

export function VenueEditor({ venue, onClose }: { venue: CanonicalVenue; onClose: () => void }) {
  const queryClient = useQueryClient();
  const { confirm } = useConfirm();
  const [pending, setPending] = useState<Record<string, string>>({});
  const [saving, setSaving] = useState(false);
  const [uploading, setUploading] = useState(false);
  const fileInput = useRef<HTMLInputElement>(null);
  const documents: SharedSpecDocument[] = venue.spec_pdf_urls ?? [];
  const refresh = () => refreshAfterAdminWrite(queryClient);

  const save = async () => {
    const patch = editorPatch(pending);
    if (!patch) {
      toast('No changes to save');
      return;
    }
    setSaving(true);
    try {
      const saved = await updateVenue(venue.id, patch);
      toast.success('Saved: ' + (saved?.name || 'venue'));
      await refresh();
      onClose();
    } catch (error) {
      toast.error('Save failed: ' + messageOf(error));
    } finally {
      setSaving(false);
    }
  };

  const upload = async (event: ChangeEvent<HTMLInputElement>) => {
    const file = event.target.files?.[0];
    event.target.value = '';
    if (!file) return;
    setUploading(true);
    try {
      const url = await uploadVenueSpec(specObjectPath(venue.id, file.name || 'venue-spec'), file, file.type || 'application/octet-stream');
      try {
        await appendVenueSpec(venue.id, url, file.name || 'Venue spec');
      } catch (error) {
        throw new Error('Attach failed: ' + messageOf(error), { cause: error });
      }
      toast.success('Attached ' + (file.name || 'Venue spec'));
      await refresh();
    } catch (error) {
      console.error('[admin-upload] Failed:', error);
      toast.error(messageOf(error));
    } finally {
      setUploading(false);
    }
  };

  const remove = async (doc: SharedSpecDocument) => {
    const ok = await confirm({
      title: 'Remove spec PDF?',
      message: `Remove "${doc.filename || 'this PDF'}" from ${venue.name}'s shared tech specs?`,
      confirmText: 'Remove',
      cancelText: 'Cancel',
      destructive: true,
    });
    if (!ok) return;
    try {
      await removeVenueSpec(venue.id, doc.url ?? '');
      toast.success('Spec PDF removed');
      await refresh();
    } catch (error) {
      toast.error('Remove failed: ' + messageOf(error));
    }
  };

  const destroy = async () => {
    const ok = await confirm({
      title: 'Delete venue from canonical DB?',
      message: `Permanently delete "${venue.name}" (${venue.city}) from the shared Tourvane venue database? This affects ALL users. Existing tour dates keep their local data.`,
      confirmText: 'Delete',
      cancelText: 'Cancel',
      destructive: true,
    });
    if (!ok) return;
    try {
      await deleteVenue(venue.id);
      toast.success('Venue deleted');
      await refresh();
      onClose();
    } catch (error) {
      toast.error('Delete failed: ' + messageOf(error));
    }
  };

  return (
    <div className="flex flex-col gap-5 border-t border-border p-4">
      {EDITOR_GROUPS.map((group) => (
        <section key={group.title} className="flex flex-col gap-3">
          <h3 className="text-sm font-semibold uppercase tracking-wide text-muted-foreground">{group.title}</h3>
          <div className="grid gap-3 sm:grid-cols-2">
            {group.keys.map((key) => {
              const editor = fieldByKey(key)?.editor;
              if (!editor) return null;
              const id = `venue-${venue.id}-${key}`;
              const value = pending[key] ?? fieldText(venue, key);
              const change = (next: string) => setPending((current) => ({ ...current, [key]: next }));
              return (
                <div key={key} className={editor.input === 'long' ? 'flex flex-col gap-1.5 sm:col-span-2' : 'flex flex-col gap-1.5'}>
                  <Label htmlFor={id}>{editor.label}</Label>
                  {editor.input === 'long' ? (
                    <textarea id={id} className={`${textareaClass} min-h-[80px]`} value={value} onChange={(e) => change(e.target.value)} />
                  ) : (
                    <Input id={id} type={editor.input === 'number' ? 'number' : 'text'} placeholder={editor.placeholder} value={value}
                      onChange={(e) => change(e.target.value)} />
                  )}
                </div>
              );
            })}
          </div>
        </section>
      ))}

      <section className="flex flex-col gap-3">
        <h3 className="text-sm font-semibold uppercase tracking-wide text-muted-foreground">Shared spec PDFs &amp; docs ({documents.length})</h3>
        {documents.length === 0 && <p className="text-sm text-muted-foreground">No shared docs yet — upload a PDF, image, or spreadsheet to attach.</p>}
        <ul className="flex flex-col gap-2">
          {documents.map((doc, index) => {
            const href = webHref(doc.url);
            return (
              <li key={`${doc.url}-${index}`} className="flex items-center gap-3 rounded-lg border border-border p-3">
                <FileText className="h-4 w-4 shrink-0 text-primary" aria-hidden />
                <span className="flex min-w-0 flex-1 flex-col">
                  <span className="truncate text-sm font-medium">{doc.filename || 'Untitled spec'}</span>
                  <span className="text-xs text-muted-foreground">
                    Uploaded {doc.uploaded_at ? doc.uploaded_at.slice(0, 10) : '?'} by {doc.uploaded_by ? doc.uploaded_by.slice(0, 8) : '?'}
                  </span>
                </span>
                {href && (
                  <a href={href} target="_blank" rel="noopener noreferrer" className="text-primary" aria-label={`Open ${doc.filename || 'spec'}`}>
                    <ExternalLink className="h-4 w-4" aria-hidden />
                  </a>
                )}
                <Button variant="ghost" size="icon" aria-label={`Remove ${doc.filename || 'spec'}`} onClick={() => void remove(doc)}>
                  <Trash2 className="h-4 w-4 text-destructive" aria-hidden />
                </Button>
              </li>
            );
          })}
        </ul>
        <input ref={fileInput} type="file" accept={ACCEPTED_DOCUMENTS} className="hidden" aria-label="Upload doc" onChange={(e) => void upload(e)} />
        <Button variant="secondary" className="self-start" disabled={uploading} onClick={() => fileInput.current?.click()}>
          <Upload className="mr-1 h-4 w-4" aria-hidden /> {uploading ? 'Uploading…' : 'Upload doc'}
        </Button>
      </section>

      <div className="flex flex-wrap items-center gap-3 border-t border-border pt-4">
        <Button variant="destructive" onClick={() => void destroy()}>
          <Trash2 className="mr-1 h-4 w-4" aria-hidden /> Delete venue
        </Button>
        <span className="flex-1" />
        <Button variant="outline" onClick={onClose}>
          Cancel
        </Button>
        <Button disabled={saving} onClick={() => void save()}>
          Save
        </Button>
      </div>
    </div>
  );
}
