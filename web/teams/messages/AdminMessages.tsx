// The administrators' support inbox: read, archive and answer. An answer is stored before its mail
// is sent, so a failing mail never loses it.
import { Archive, Mail, MailOpen } from 'lucide-react';
import { useState } from 'react';
import { settings } from '../../foundation/settings';
import { Button } from '../../foundation/ui/button';
import { Card } from '../../foundation/ui/card';
import { cn } from '../../foundation/ui/cn';
import { SpinnerScreen } from '../../foundation/ui/spinner';
import { appClient } from '../../app/wiring/appClient';
import { useCurrentUser } from '../currentUser';
import { AccessDenied, NativeSelect, PageColumn, textareaClass } from '../pageParts';
import { isAdministrator } from '../users/userListing';
import { inboxMessages, replyMail, SUPPORT_INBOX, unreadLabel, type InboxFilter, type SupportMessage } from './supportMessages';
import { formatWhen, useSupportMessages } from './useSupportMessages';

const SHORT: Intl.DateTimeFormatOptions = { month: 'short', day: 'numeric' };
const FULL: Intl.DateTimeFormatOptions = { month: 'long', day: 'numeric', year: 'numeric', hour: 'numeric', minute: '2-digit' };
const REPLY: Intl.DateTimeFormatOptions = { month: 'short', day: 'numeric', hour: 'numeric', minute: '2-digit' };
const INBOX = [{ recipient_email: SUPPORT_INBOX }];

export default function AdminMessages() {
  const { user } = useCurrentUser();
  if (!user) return <SpinnerScreen text="Loading..." />;
  if (!isAdministrator(user, settings.superAdminEmails)) return <AccessDenied backPage="Tours" backLabel="Back to Tours" />;
  return <Inbox />;
}

function StatusIcon({ status }: { status?: string | null }) {
  if (status === 'read') return <MailOpen className="h-4 w-4 text-muted-foreground" aria-label="Read" />;
  if (status === 'archived') return <Archive className="h-4 w-4 text-muted-foreground" aria-label="Archived" />;
  return <Mail className="h-4 w-4 text-primary" aria-label="Unread" />;
}

function Inbox() {
  const { messages, loading, reload } = useSupportMessages(INBOX, 'AdminMessages');
  const [filter, setFilter] = useState<InboxFilter>('all');
  const [chosenId, setChosenId] = useState<string | null>(null);
  const [reply, setReply] = useState('');
  const [sending, setSending] = useState(false);
  if (loading) return <SpinnerScreen text="Loading messages..." />;
  const shown = inboxMessages(messages, filter);
  const chosen = messages.find((m) => m.id === chosenId) ?? null;

  const change = async (message: SupportMessage, changes: { status?: string; admin_reply?: string; replied_at?: string }) => {
    await appClient.entities.Message.update(message.id, changes);
    await reload();
  };
  const open = async (message: SupportMessage) => {
    setChosenId(message.id);
    setReply('');
    if (message.status === 'unread') await change(message, { status: 'read' }).catch((e: unknown) => console.warn('[AdminMessages] Mark read failed:', e));
  };
  const sendReply = async (message: SupportMessage) => {
    setSending(true);
    try {
      await change(message, { admin_reply: reply, replied_at: new Date().toISOString(), status: 'read' });
      setReply('');
    } catch (error) {
      console.error('[AdminMessages] Storing the reply failed:', error);
      setSending(false);
      return;
    }
    const mail = replyMail(message.subject ?? '', reply);
    if (message.sender_email) {
      await appClient.integrations.Core.SendEmail({ to: message.sender_email, ...mail })
        .catch((error: unknown) => console.warn('[AdminMessages] Reply mail failed:', error));
    }
    setSending(false);
  };

  return (
    <PageColumn title="Messages" subtitle={unreadLabel(messages)} back="UserManagement" wide
      actions={
        <NativeSelect aria-label="Status filter" className="w-44" value={filter} onChange={(e) => setFilter(e.target.value as InboxFilter)}>
          <option value="all">All Messages</option>
          <option value="unread">Unread</option>
          <option value="read">Read</option>
          <option value="archived">Archived</option>
        </NativeSelect>
      }>
      <div className="grid gap-6 md:grid-cols-[minmax(0,1fr)_minmax(0,1.4fr)]">
        <Card className="flex flex-col gap-2 p-3">
          {shown.length === 0 ? <p className="py-8 text-center text-muted-foreground">No messages</p> : shown.map((message) => (
            <button key={message.id} type="button" onClick={() => void open(message)}
              className={cn('flex gap-3 rounded-xl border border-border p-3 text-left hover:bg-surface-raised',
                message.status === 'unread' && 'border-l-4 border-l-blue-500', chosenId === message.id && 'bg-surface-raised')}>
              <StatusIcon status={message.status} />
              <span className="flex min-w-0 flex-1 flex-col gap-0.5">
                <span className="flex gap-2 text-sm">
                  <span className="min-w-0 flex-1 truncate font-medium">{message.sender_name || message.sender_email}</span>
                  <span className="text-muted-foreground">{formatWhen(message.created_at, SHORT)}</span>
                </span>
                <span className="truncate text-sm">{message.subject}</span>
                <span className="truncate text-xs text-muted-foreground">{message.body}</span>
              </span>
            </button>
          ))}
        </Card>
        <Card className="p-6">
          {chosen ? (
            <div className="flex flex-col gap-4">
              <div className="flex items-start gap-3">
                <div className="flex min-w-0 flex-1 flex-col gap-1">
                  <h2 className="text-xl font-semibold">{chosen.subject}</h2>
                  <p className="text-sm text-muted-foreground">From: {chosen.sender_name || chosen.sender_email} ({chosen.sender_email})</p>
                  <p className="text-xs text-muted-foreground">{formatWhen(chosen.created_at, FULL)}</p>
                </div>
                {chosen.status !== 'archived' && (
                  <Button variant="secondary" size="sm" onClick={() => void change(chosen, { status: 'archived' })}>
                    <Archive className="mr-1 h-4 w-4" aria-hidden />Archive
                  </Button>
                )}
              </div>
              <p className="whitespace-pre-wrap">{chosen.body}</p>
              {chosen.admin_reply && (
                <div className="rounded-xl border border-border bg-surface-raised p-4">
                  <p className="text-sm font-semibold">Your reply ({formatWhen(chosen.replied_at, REPLY)}):</p>
                  <p className="mt-1 whitespace-pre-wrap text-sm">{chosen.admin_reply}</p>
                </div>
              )}
              <label className="flex flex-col gap-1.5 text-sm font-medium">
                Reply:
                <textarea className={textareaClass} placeholder="Type your reply..." value={reply} onChange={(e) => setReply(e.target.value)} />
              </label>
              {reply.trim() && <Button disabled={sending} onClick={() => void sendReply(chosen)}>Send Reply</Button>}
            </div>
          ) : <p className="py-12 text-center text-muted-foreground">Select a message to view</p>}
        </Card>
      </div>
    </PageColumn>
  );
}
