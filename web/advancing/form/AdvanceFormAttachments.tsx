// The form's uploader: files go through the upload function one after another, and a batch joins the
// list only when every file of it was stored; links can be pasted instead.
import { Link2, Paperclip, Upload, X } from 'lucide-react';
import { useRef, useState, type DragEvent } from 'react';
import { Button } from '../../foundation/ui/button';
import { Input } from '../../foundation/ui/input';
import { linkAttachment, safeLink, sizeLabel, type AdvanceAttachment } from '../attachmentLinks';
import { uploadAdvanceAttachment } from './formApi';

interface Props {
  token: string;
  value: AdvanceAttachment[];
  onChange: (attachments: AdvanceAttachment[]) => void;
  disabled?: boolean;
  id: string;
}

export function AdvanceFormAttachments({ token, value, onChange, disabled, id }: Props) {
  const picker = useRef<HTMLInputElement>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [link, setLink] = useState('');
  const locked = disabled || busy;

  async function upload(files: File[]) {
    if (locked || files.length === 0) return;
    setBusy(true);
    setError(null);
    try {
      const stored: AdvanceAttachment[] = [];
      for (const file of files) stored.push(await uploadAdvanceAttachment(token, file));
      onChange([...value, ...stored]);
    } catch (failure) {
      setError(failure instanceof Error ? failure.message : 'Upload failed');
    } finally {
      setBusy(false);
      if (picker.current) picker.current.value = '';
    }
  }

  function addLink() {
    if (locked) return;
    const attachment = linkAttachment(link);
    if (!attachment) {
      setError('Please enter a valid URL');
      return;
    }
    onChange([...value, attachment]);
    setLink('');
    setError(null);
  }

  const onDrop = (event: DragEvent) => {
    event.preventDefault();
    void upload(Array.from(event.dataTransfer.files));
  };

  return (
    <div className="flex flex-col gap-2">
      <div
        role="button"
        tabIndex={0}
        aria-disabled={locked}
        onClick={() => !locked && picker.current?.click()}
        onKeyDown={(event) => (event.key === 'Enter' || event.key === ' ') && !locked && picker.current?.click()}
        onDragOver={(event) => event.preventDefault()}
        onDrop={onDrop}
        className="flex cursor-pointer flex-col items-center gap-1 rounded-lg border-2 border-dashed border-border p-4 text-center text-sm text-muted-foreground hover:bg-surface-raised aria-disabled:cursor-not-allowed aria-disabled:opacity-60"
      >
        <Upload className="h-5 w-5" aria-hidden />
        {busy ? (
          <span>Uploading…</span>
        ) : (
          <span>
            <span className="font-medium text-primary">Click to upload</span> or drag and drop
          </span>
        )}
        <span className="text-xs">Max 25 MB per file</span>
      </div>
      <input
        ref={picker}
        id={id}
        type="file"
        multiple
        hidden
        disabled={locked}
        onChange={(event) => void upload(Array.from(event.target.files ?? []))}
      />
      <div className="flex gap-2">
        <Input
          value={link}
          disabled={locked}
          placeholder="…or paste a Google Drive / Dropbox link"
          onChange={(event) => setLink(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === 'Enter') {
              event.preventDefault();
              addLink();
            }
          }}
        />
        <Button variant="secondary" disabled={locked} onClick={addLink}>
          Add link
        </Button>
      </div>
      {error && <p className="text-sm text-destructive">{error}</p>}
      {value.length > 0 && (
        <ul className="flex flex-col gap-1">
          {value.map((attachment, index) => {
            const href = safeLink(attachment.url);
            return (
              <li key={`${attachment.url}-${index}`} className="flex items-center gap-2 rounded-md border border-border px-2 py-1 text-sm">
                {attachment.source === 'link' ? <Link2 className="h-4 w-4" aria-hidden /> : <Paperclip className="h-4 w-4" aria-hidden />}
                {href ? (
                  <a href={href} target="_blank" rel="noopener noreferrer" className="flex-1 truncate text-primary hover:underline">
                    {attachment.filename}
                  </a>
                ) : (
                  <span className="flex-1 truncate">{attachment.filename}</span>
                )}
                {typeof attachment.size === 'number' && <span className="text-muted-foreground">{sizeLabel(attachment.size)}</span>}
                <Button
                  variant="ghost"
                  size="icon"
                  disabled={locked}
                  aria-label={'Remove ' + attachment.filename}
                  onClick={() => onChange(value.filter((_, i) => i !== index))}
                >
                  <X className="h-4 w-4" aria-hidden />
                </Button>
              </li>
            );
          })}
        </ul>
      )}
    </div>
  );
}
