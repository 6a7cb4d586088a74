// Attached documents by category; a complete rider document also becomes the pack's `pdf_url`.
import { ExternalLink, Trash2, Upload } from 'lucide-react';
import { useRef, useState } from 'react';
import { Button } from '../../foundation/ui/button';
import { Card, CardContent } from '../../foundation/ui/card';
import { Label } from '../../foundation/ui/label';
import { appClient } from '../../app/wiring/appClient';
import type { RiderPackRecord } from '../../store/entityMap';
import { ATTACHMENT_CATEGORIES, acceptsRiderDocument } from '../attachmentRules';
import { TabHeading, errorText } from '../riderParts';
import { useRefresh, useRiderAttachments } from '../riderQueries';
import { openStoredFile } from '../storedFileLinks';
import { toast } from '../../foundation/ui/toaster';

export function AttachmentsTab({ pack, canEdit, userEmail }: { pack: RiderPackRecord; canEdit: boolean; userEmail: string }) {
  const attachments = useRiderAttachments(pack.id);
  const refresh = useRefresh();
  const [category, setCategory] = useState('rider_pdf');
  const [busy, setBusy] = useState(false);
  const input = useRef<HTMLInputElement>(null);
  const rows = attachments.data ?? [];

  const send = async (files: File[]) => {
    setBusy(true);
    try {
      for (const file of files) {
        if (category === 'rider_pdf' && !acceptsRiderDocument(file)) {
          toast.error('Invalid file type for ' + file.name + '. Please upload PDF or Word documents.');
          continue;
        }
        try {
          const { file_url } = await appClient.integrations.Core.UploadFile({ file });
          await appClient.entities.RiderAttachment.create({
            rider_pack_id: pack.id, file_url, file_name: file.name, file_type: file.type, uploaded_by: userEmail, category,
          });
          if (category === 'rider_pdf') await appClient.entities.RiderPack.update(pack.id, { pdf_url: file_url });
        } catch (error) {
          toast.error('Upload failed: ' + errorText(error));
        }
      }
    } finally {
      setBusy(false);
      await refresh('riderAttachments', 'riderPacks', 'linkedRiders');
    }
  };

  return (
    <Card>
      <CardContent className="flex flex-col gap-4 pt-6">
        <TabHeading title="Attachments & Upload" />
        {canEdit && (
          <div className="flex flex-col gap-3">
            <div className="flex flex-col gap-1">
              <Label htmlFor="attachment-category">Category</Label>
              <select
                id="attachment-category"
                className="h-10 max-w-xs rounded-md border border-border bg-surface px-3 text-sm text-foreground"
                value={category}
                onChange={(e) => setCategory(e.target.value)}
              >
                {ATTACHMENT_CATEGORIES.map((c) => (
                  <option key={c.value} value={c.value}>
                    {c.label}
                  </option>
                ))}
              </select>
            </div>
            <div
              className="flex flex-col items-center gap-2 rounded-lg border-2 border-dashed border-border p-8 text-center"
              onDragOver={(e) => e.preventDefault()}
              onDrop={(e) => {
                e.preventDefault();
                void send([...e.dataTransfer.files]);
              }}
            >
              <Upload className="h-8 w-8 text-muted-foreground" aria-hidden />
              <p className="font-medium">{busy ? 'Uploading files…' : 'Drag & drop files here'}</p>
              <p className="text-xs text-muted-foreground">{category === 'rider_pdf' ? 'PDF or Word documents only' : 'Supported: PDF, DOC, DOCX, PNG, JPG (max 50MB)'}</p>
              <Button variant="secondary" size="sm" disabled={busy} onClick={() => input.current?.click()}>
                Choose Files
              </Button>
              <input
                ref={input}
                type="file"
                multiple
                hidden
                aria-label="Choose Files"
                onChange={(e) => {
                  const files = [...(e.target.files ?? [])];
                  e.target.value = '';
                  void send(files);
                }}
              />
            </div>
          </div>
        )}
        {rows.length === 0 && !canEdit && <p className="text-sm text-muted-foreground">No attachments yet</p>}
        {ATTACHMENT_CATEGORIES.map((c) => {
          const files = rows.filter((r) => (r.category ?? 'other') === c.value);
          if (files.length === 0) return null;
          return (
            <section key={c.value} className="flex flex-col gap-2">
              <h3 className="text-sm font-semibold">{c.label}</h3>
              <ul className="flex flex-col gap-2">
                {files.map((file) => (
                  <li key={file.id} className="flex items-center gap-3 rounded-md border border-border p-3">
                    <div className="min-w-0 flex-1">
                      <p className="truncate font-medium">{file.file_name}</p>
                      <p className="text-xs text-muted-foreground">Uploaded by {file.uploaded_by}</p>
                    </div>
                    <Button variant="ghost" size="icon" aria-label={'Open ' + file.file_name} onClick={() => void openStoredFile(String(file.file_url ?? ''))}>
                      <ExternalLink className="h-4 w-4" />
                    </Button>
                    {canEdit && (
                      <Button
                        variant="ghost"
                        size="icon"
                        aria-label={'Delete ' + file.file_name}
                        onClick={async () => {
                          await appClient.entities.RiderAttachment.delete(file.id);
                          await refresh('riderAttachments');
                        }}
                      >
                        <Trash2 className="h-4 w-4" />
                      </Button>
                    )}
                  </li>
                ))}
              </ul>
            </section>
          );
        })}
      </CardContent>
    </Card>
  );
}
