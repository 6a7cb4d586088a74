// A card's "Attachments": the "Tour rider" tick and the card's own files, sent with its advance e-mail.
// Each picked file over 10 MB is refused; the others are stored in the tour's folder and kept on the card.
import { Paperclip } from 'lucide-react';
import { useRef, useState } from 'react';
import { Button } from '../../foundation/ui/button';
import { remoteActions } from '../../backend/remoteActions';
import { authenticatedObjectUrl, UPLOADS_BUCKET } from '../../store/files/storageUpload';
import { ADVANCE_FILE_TYPES, cardFilePath, oversizeText, withinLimit, type CardFile } from './cardFiles';
import { toast } from '../../foundation/ui/toaster';

async function storeCardFile(tourId: string, file: File): Promise<CardFile> {
  const path = cardFilePath(tourId, file.name, crypto.randomUUID());
  const { error } = await remoteActions.upload(UPLOADS_BUCKET, path, await file.arrayBuffer(), { contentType: file.type || 'application/octet-stream', upsert: false });
  if (error) throw new Error(error.message);
  return { filename: file.name, url: authenticatedObjectUrl(UPLOADS_BUCKET, path), size: file.size };
}

interface Props {
  tourId: string;
  files: CardFile[];
  /** Keeps the card's new list. */
  onChange: (files: CardFile[]) => Promise<void>;
  riderTick?: { checked: boolean; onChange: (checked: boolean) => void };
}

export function CardFiles({ tourId, files, onChange, riderTick }: Props) {
  const [uploading, setUploading] = useState(false);
  const picker = useRef<HTMLInputElement>(null);

  const attach = async (list: FileList | null) => {
    const { accepted, refused } = withinLimit(Array.from(list ?? []));
    for (const file of refused) toast.error(oversizeText(file.name));
    if (accepted.length === 0) return;
    setUploading(true);
    const added: CardFile[] = [];
    for (const file of accepted) {
      try {
        added.push(await storeCardFile(tourId, file));
      } catch (error) {
        console.error('[advance] card file upload failed:', error);
        toast.error('Failed to upload file');
      }
    }
    try {
      if (added.length > 0) await onChange([...files, ...added]);
    } finally {
      setUploading(false);
    }
  };

  return (
    <div className="flex flex-col gap-2 text-sm" data-testid="card-files">
      <span className="font-medium">Attachments</span>
      {riderTick && (
        <label className="flex items-center gap-2">
          <input type="checkbox" checked={riderTick.checked} onChange={(event) => riderTick.onChange(event.target.checked)} /> Tour rider
        </label>
      )}
      {files.length > 0 && (
        <ul className="flex flex-wrap gap-2">
          {files.map((file) => (
            <li key={file.url} className="flex max-w-full items-center gap-1 rounded-full bg-surface-raised px-2 py-0.5 text-xs">
              <Paperclip className="h-3 w-3 shrink-0" aria-hidden />
              <span className="truncate">{file.filename}</span>
              <button
                type="button"
                className="px-1 text-muted-foreground hover:text-foreground"
                aria-label={'Remove ' + file.filename}
                onClick={() => void onChange(files.filter((f) => f.url !== file.url))}
              >
                ×
              </button>
            </li>
          ))}
        </ul>
      )}
      <input
        ref={picker}
        type="file"
        multiple
        accept={ADVANCE_FILE_TYPES}
        className="hidden"
        aria-label="Card files"
        onChange={(event) => {
          void attach(event.target.files);
          event.target.value = '';
        }}
      />
      <Button variant="secondary" size="sm" className="self-start" disabled={uploading} onClick={() => picker.current?.click()}>
        <Paperclip className="h-4 w-4" aria-hidden /> {uploading ? 'Uploading…' : 'Attach files'}
      </Button>
    </div>
  );
}
