// The reply box under a conversation: CC, the rich-text message, files, and "Send".
import { Paperclip, Send } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { Button } from '../../foundation/ui/button';
import { Input } from '../../foundation/ui/input';
import { remoteActions } from '../../backend/remoteActions';
import { RichTextEditor } from '../../documents/richtext/RichTextEditor';
import { isBlankHtml } from './replyMessage';
import type { MessageAttachment } from './threadRecords';
import { ADVANCE_FILE_TYPES as ACCEPTED } from '../page/cardFiles';
import { toast } from '../../foundation/ui/toaster';

interface Props {
  tourId: string;
  recipient: string;
  hasMessages: boolean;
  connectedEmail: string | null;
  /** Filled once when a request is selected (the thread's earlier copies). */
  initialCc: string;
  /** HTML placed from outside ("Chase"); replaces the content once per new value. */
  fill: string | null;
  lightMode: boolean;
  onSend(message: { html: string; ccText: string; attachments: MessageAttachment[] }): Promise<boolean>;
}

async function uploadAttachment(tourId: string, file: File): Promise<MessageAttachment> {
  const extension = file.name.includes('.') ? file.name.slice(file.name.lastIndexOf('.') + 1).toLowerCase() : 'bin';
  const path = 'advance-attachments/' + tourId + '/' + crypto.randomUUID() + '.' + extension;
  const { error } = await remoteActions.upload('attachments', path, file, { contentType: file.type || undefined });
  if (error) throw new Error(error.message);
  return { filename: file.name, url: remoteActions.publicUrl('attachments', path), size: file.size };
}

export function ReplyBox({ tourId, recipient, hasMessages, connectedEmail, initialCc, fill, lightMode, onSend }: Props) {
  const [html, setHtml] = useState('');
  const [cc, setCc] = useState(initialCc);
  const [ccOpen, setCcOpen] = useState(initialCc !== '');
  const [files, setFiles] = useState<MessageAttachment[]>([]);
  const [busy, setBusy] = useState(false);
  const [failed, setFailed] = useState(false);
  const fileInput = useRef<HTMLInputElement>(null);

  useEffect(() => {
    setCc(initialCc);
    setCcOpen(initialCc !== '');
  }, [initialCc]);
  useEffect(() => {
    if (fill) setHtml(fill);
  }, [fill]);

  const attach = async (list: FileList | null) => {
    for (const file of Array.from(list ?? [])) {
      try {
        const stored = await uploadAttachment(tourId, file);
        setFiles((current) => [...current, stored]);
      } catch (error) {
        console.error('[advance] attachment upload failed:', error);
        toast.error('Failed to upload attachment');
      }
    }
  };

  const send = async () => {
    if (isBlankHtml(html)) return;
    setBusy(true);
    setFailed(false);
    const ok = await onSend({ html, ccText: cc, attachments: files });
    setBusy(false);
    if (!ok) return setFailed(true);
    setHtml('');
    setCc('');
    setCcOpen(false);
    setFiles([]);
  };

  return (
    <div className="flex flex-col gap-2 border-t border-border pt-3 text-sm" data-testid="reply-box">
      <p className="text-muted-foreground">
        Send to: <span className="text-foreground">{recipient}</span>
      </p>
      {ccOpen ? (
        <div className="flex items-center gap-2">
          <Input value={cc} onChange={(event) => setCc(event.target.value)} placeholder="CC recipients, separated by commas" aria-label="CC" />
          <button type="button" className="text-xs text-muted-foreground hover:underline" onClick={() => setCcOpen(false)}>
            hide
          </button>
        </div>
      ) : (
        <button type="button" className="self-start text-xs text-primary hover:underline" onClick={() => setCcOpen(true)}>
          Add CC recipients
        </button>
      )}
      <RichTextEditor value={html} onChange={setHtml} placeholder="Type your message here…" lightMode={lightMode} />
      {files.length > 0 && (
        <ul className="flex flex-wrap gap-2">
          {files.map((file) => (
            <li key={file.url} className="flex items-center gap-1 rounded-full bg-surface-raised px-2 py-0.5 text-xs">
              {file.filename}
              <button type="button" aria-label={'Remove ' + file.filename} onClick={() => setFiles((current) => current.filter((f) => f.url !== file.url))}>
                ×
              </button>
            </li>
          ))}
        </ul>
      )}
      <p className="text-xs text-muted-foreground">{hasMessages ? 'Reply will be threaded with original email' : 'This will start a new conversation'}</p>
      {connectedEmail && <p className="text-xs text-muted-foreground">From: {connectedEmail}</p>}
      {failed && <p className="text-xs text-destructive">Failed to send. Please try again.</p>}
      <div className="flex items-center justify-end gap-2">
        <input ref={fileInput} type="file" multiple accept={ACCEPTED} className="hidden" onChange={(event) => void attach(event.target.files)} />
        <Button variant="ghost" size="sm" onClick={() => fileInput.current?.click()} aria-label="Attach files">
          <Paperclip className="h-4 w-4" aria-hidden />
        </Button>
        <Button size="sm" onClick={() => void send()} disabled={busy || isBlankHtml(html)}>
          <Send className="h-4 w-4" aria-hidden />
          {busy ? ' Sending...' : 'Send'}
        </Button>
      </div>
    </div>
  );
}
