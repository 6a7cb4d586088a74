// The user's conversation with support: what they sent to the administrators with the answers, and
// the notices addressed to them.
import { Check, MessageSquare, Plus } from 'lucide-react';
import { useMemo, useState, type FormEvent } from 'react';
import { Button } from '../../foundation/ui/button';
import { Card, CardContent, CardHeader, CardTitle } from '../../foundation/ui/card';
import { Input } from '../../foundation/ui/input';
import { Label } from '../../foundation/ui/label';
import { SpinnerScreen } from '../../foundation/ui/spinner';
import { cn } from '../../foundation/ui/cn';
import { appClient } from '../../app/wiring/appClient';
import { displayName, useCurrentUser } from '../currentUser';
import { PageColumn, textareaClass } from '../pageParts';
import { conversationOf, marksReadOnOpen, SUPPORT_INBOX, type SupportMessage } from './supportMessages';
import { formatWhen, useSupportMessages } from './useSupportMessages';

const DAY: Intl.DateTimeFormatOptions = { month: 'short', day: 'numeric', year: 'numeric' };
const MOMENT: Intl.DateTimeFormatOptions = { month: 'short', day: 'numeric', year: 'numeric', hour: 'numeric', minute: '2-digit' };

export default function Messages() {
  const { user } = useCurrentUser();
  const email = user?.email ?? '';
  const where = useMemo(() => (email ? [{ recipient_email: email }, { sender_email: email, recipient_email: SUPPORT_INBOX }] : null), [email]);
  const { messages, loading, reload } = useSupportMessages(where, 'Messages');
  const [chosenId, setChosenId] = useState<string | null>(null);
  const [composing, setComposing] = useState(false);
  if (!user || loading) return <SpinnerScreen text="Loading messages..." />;
  const list = conversationOf(email, messages);
  const chosen = list.find((m) => m.id === chosenId) ?? null;

  const open = async (message: SupportMessage) => {
    setChosenId(message.id);
    if (marksReadOnOpen(message, email)) {
      await appClient.entities.Message.update(message.id, { status: 'read' }).catch((error: unknown) => console.warn('[Messages] Mark read failed:', error));
      await reload();
    }
  };

  return (
    <PageColumn title="Messages" subtitle="Your conversation with support" back="Index" wide
      actions={<Button onClick={() => setComposing(true)}><Plus className="mr-1 h-4 w-4" aria-hidden />New Message</Button>}>
      {composing && <NewMessage user={{ email, name: displayName(user) }} onClose={() => setComposing(false)} onSent={reload} />}
      <div className="grid gap-6 md:grid-cols-[minmax(0,1fr)_minmax(0,1.4fr)]">
        <Card>
          <CardHeader><CardTitle className="text-lg">Your Messages ({list.length})</CardTitle></CardHeader>
          <CardContent className="flex flex-col gap-2">
            {list.length === 0 ? (
              <div className="flex flex-col items-center gap-3 py-8 text-center text-muted-foreground">
                <MessageSquare className="h-10 w-10" aria-hidden />
                <p>No messages yet</p>
                <Button variant="secondary" onClick={() => setComposing(true)}>Send your first message</Button>
              </div>
            ) : list.map((message) => (
              <button key={message.id} type="button" onClick={() => void open(message)}
                className={cn('flex flex-col gap-1 rounded-xl border border-border p-3 text-left hover:bg-surface-raised', chosenId === message.id && 'bg-surface-raised')}>
                <span className="flex items-center gap-2 font-medium">
                  <span className="min-w-0 flex-1 truncate">{message.subject}</span>
                  {message.status === 'unread' && message.recipient_email !== SUPPORT_INBOX && <span className="rounded-full bg-red-600 px-2 py-0.5 text-xs text-white">New</span>}
                </span>
                <span className="line-clamp-2 whitespace-pre-line text-sm text-muted-foreground">{message.body}</span>
                <span className="flex items-center gap-3 text-xs text-muted-foreground">
                  {formatWhen(message.created_at, DAY)}
                  {message.admin_reply && <span className="inline-flex items-center gap-1 text-success"><Check className="h-3 w-3" aria-hidden />Replied</span>}
                </span>
              </button>
            ))}
          </CardContent>
        </Card>
        <Card className="p-6">
          {chosen ? (
            <div className="flex flex-col gap-4">
              <h2 className="text-xl font-semibold">{chosen.subject}</h2>
              <p className="text-sm text-muted-foreground">From: {chosen.sender_name || chosen.sender_email} • {formatWhen(chosen.created_at, MOMENT)}</p>
              <p className="whitespace-pre-wrap">{chosen.body}</p>
              {chosen.recipient_email === SUPPORT_INBOX && (chosen.admin_reply ? (
                <div className="rounded-xl border border-green-600/40 bg-green-600/10 p-4">
                  <p className="font-semibold text-success">Support Reply</p>
                  <p className="text-xs text-muted-foreground">{formatWhen(chosen.replied_at, MOMENT)}</p>
                  <p className="mt-2 whitespace-pre-wrap">{chosen.admin_reply}</p>
                </div>
              ) : <p className="text-sm italic text-muted-foreground">Waiting for support reply...</p>)}
            </div>
          ) : <p className="py-12 text-center text-muted-foreground">Select a message to view</p>}
        </Card>
      </div>
    </PageColumn>
  );
}

function NewMessage({ user, onClose, onSent }: { user: { email: string; name: string }; onClose: () => void; onSent: () => Promise<void> }) {
  const [subject, setSubject] = useState('');
  const [body, setBody] = useState('');
  const [sending, setSending] = useState(false);
  const send = async (event: FormEvent) => {
    event.preventDefault();
    setSending(true);
    try {
      await appClient.entities.Message.create({ sender_email: user.email, sender_name: user.name, recipient_email: SUPPORT_INBOX, subject, body, status: 'unread' });
      await onSent();
      onClose();
    } catch (error) {
      console.error('[Messages] Sending failed:', error);
      setSending(false);
    }
  };
  return (
    <Card>
      <CardHeader><CardTitle className="text-lg">New Message to Support</CardTitle></CardHeader>
      <CardContent>
        <form className="flex flex-col gap-4" onSubmit={(event) => void send(event)}>
          <div className="flex flex-col gap-1.5">
            <Label htmlFor="message-subject">Subject</Label>
            <Input id="message-subject" placeholder="What's this about?" required value={subject} onChange={(e) => setSubject(e.target.value)} />
          </div>
          <div className="flex flex-col gap-1.5">
            <Label htmlFor="message-body">Message</Label>
            <textarea id="message-body" className={textareaClass} placeholder="Describe your question or issue..." required value={body} onChange={(e) => setBody(e.target.value)} />
          </div>
          <div className="flex justify-end gap-2">
            <Button type="button" variant="secondary" onClick={onClose}>Cancel</Button>
            <Button type="submit" disabled={sending}>{sending ? 'Sending...' : 'Send Message'}</Button>
          </div>
        </form>
      </CardContent>
    </Card>
  );
}
