// The conversation of one show date and category: its requests, the selected request's e-mails, the
// reply box, and the refresh of replies while the panel is open.
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { CheckCircle2, Maximize2, Minimize2, Paperclip, RefreshCw, X } from 'lucide-react';
import { useEffect, useMemo, useRef, useState } from 'react';
import { Link } from 'react-router';
import { pagePath } from '../../app/navigation/pagePath';
import { Button } from '../../foundation/ui/button';
import { cn } from '../../foundation/ui/cn';
import { settings } from '../../foundation/settings';
import { RichTextDisplay } from '../../documents/richtext/RichTextDisplay';
import { sendAdvanceMessageAsUser, sendThreadedReply } from '../../backend/edgeFunctionInvoker';
import { connectedMailbox, connectionStatusKey, readConnectionStatus } from '../../teams/profile/mail/connectionStatus';
import { capitalised, type AdvanceMessage, type AdvanceRequest, type AdvanceResponse } from '../advanceRecords';
import type { CopyInvoke } from '../copyResponse';
import { CopyToDaySheet } from './CopyToDaySheet';
import { attachmentList, notKeptFiles, safeLink, sizeLabel } from '../attachmentLinks';
import { ccPrefill, optimisticMessage, productSender, replyBody } from './replyMessage';
import { ReplyBox } from './ReplyBox';
import { senderColour } from './senderColour';
import { threadKeys } from './threadData';
import { listOf, threadMessages, type AdvanceEmailMessage, type AdvanceEmailThread, type MessageAttachment } from './threadRecords';
import { useInboundSync } from './useInboundSync';
import { useDaySheetFiles } from './useDaySheetFiles';
import { attachmentAddress, openFailureText } from './attachmentOpening';
import { useToast } from '../../app/toast/useToast';
import { openFile } from '../../documents/storedFiles/openFile';
import { toast } from '../../foundation/ui/toaster';

const WIDTH_KEY = 'advance_thread_width';
const MIN_WIDTH = 280;
const MAX_WIDTH = 1200;

const clampWidth = (width: number) => Math.min(MAX_WIDTH, Math.max(MIN_WIDTH, width));
const storedWidth = () => clampWidth(Number(localStorage.getItem(WIDTH_KEY)) || 380);
const sentTime = (iso: string | null | undefined) =>
  iso ? new Date(iso).toLocaleString('en-US', { month: 'short', day: 'numeric', year: 'numeric', hour: '2-digit', minute: '2-digit', hour12: false }) : 'N/A';
const messageTime = (iso: string | null | undefined) =>
  iso ? new Date(iso).toLocaleString('en-US', { month: 'short', day: 'numeric', hour: '2-digit', minute: '2-digit', hour12: false }) : '';

export interface ConversationPanelProps {
  tourId: string;
  dateId: string;
  dateName: string;
  category: string;
  customTitle: string | null;
  requests: AdvanceRequest[];
  threads: AdvanceEmailThread[];
  messages: AdvanceEmailMessage[];
  venueMessages: AdvanceMessage[];
  /** The answers of the date and category; the selected request's answer can be copied into the day sheet. */
  responses: AdvanceResponse[];
  /** The copy function's call, for the tour's editors only. */
  copyInvoke: CopyInvoke | null;
  onCopied(showDateId: string): Promise<void>;
  dayLink(showDateId: string): string;
  user: { id?: string; email?: string | null; full_name?: string | null };
  fill: string | null;
  fullScreen: boolean;
  lightMode: boolean;
  onFullScreen(full: boolean): void;
  onClose(): void;
}

export function ConversationPanel(props: ConversationPanelProps) {
  const { tourId, dateId, dateName, category, customTitle, requests, threads, messages, venueMessages, user, fill, fullScreen, lightMode } = props;
  const queryClient = useQueryClient();
  const [width, setWidth] = useState(storedWidth);
  const [selectedId, setSelectedId] = useState<string | null>(requests[0]?.id ?? null);
  const drag = useRef<{ startX: number; startWidth: number } | null>(null);
  const status = useQuery({ queryKey: connectionStatusKey(user.id), queryFn: readConnectionStatus, staleTime: 0 });
  const mailbox = connectedMailbox(status.data ?? null);

  const tourThreadIds = useMemo(() => threads.map((t) => t.id), [threads]);
  const syncThread = useInboundSync({
    tourId,
    threadIds: tourThreadIds,
    open: true,
    dateKeys: [['advanceVenueMessages', dateId, category], ['advanceResponses', dateId, category], ['advanceRequests', dateId, category], ['advanceRequests', tourId]],
  });

  useEffect(() => {
    if (!requests.some((r) => r.id === selectedId)) setSelectedId(requests[0]?.id ?? null);
  }, [requests, selectedId]);

  const selected = requests.find((r) => r.id === selectedId) ?? null;
  const response = selected ? props.responses.find((r) => r.advance_request_id === selected.id) : undefined;
  const thread = selected ? threads.find((t) => t.advance_request_id === selected.id) : undefined;
  const conversation = threadMessages(messages, thread?.id);
  const optimistic = messages.filter((m) => m.optimistic && m.advance_request_id === selected?.id && !m.thread_id);
  const shown = [...conversation, ...optimistic];
  const initialCc = useMemo(() => (selected ? ccPrefill(conversation, user.email, selected.recipient_email) : ''), [selected?.id, thread?.id]); // eslint-disable-line react-hooks/exhaustive-deps
  const [syncing, setSyncing] = useState(false);
  const daySheetFiles = useDaySheetFiles(tourId, dateId, user.id);

  const title = (customTitle || capitalised(category) + ' advance') + ' · ' + dateName;

  const startDrag = (event: React.PointerEvent) => {
    drag.current = { startX: event.clientX, startWidth: width };
    const move = (e: PointerEvent) => drag.current && setWidth(clampWidth(drag.current.startWidth + drag.current.startX - e.clientX));
    const up = () => {
      window.removeEventListener('pointermove', move);
      window.removeEventListener('pointerup', up);
      drag.current = null;
      setWidth((w) => {
        localStorage.setItem(WIDTH_KEY, String(w));
        return w;
      });
    };
    window.addEventListener('pointermove', move);
    window.addEventListener('pointerup', up);
  };

  const send = async (message: { html: string; ccText: string; attachments: MessageAttachment[] }): Promise<boolean> => {
    if (!selected) return false;
    const body = replyBody({ request: selected, thread, panelCategory: category, html: message.html, ccText: message.ccText, attachments: message.attachments });
    const key = threadKeys.messages(tourId);
    const previous = queryClient.getQueryData<AdvanceEmailMessage[]>(key);
    queryClient.setQueryData<AdvanceEmailMessage[]>(key, [...(previous ?? []), optimisticMessage(body, mailbox?.connected_email || user.email || '', new Date())]);
    const answer = mailbox
      ? await sendAdvanceMessageAsUser({ ...body })
      : await sendThreadedReply({ ...body, ...productSender(user, mailbox) });
    if (answer.error) {
      queryClient.setQueryData(key, previous);
      toast.error('❌ ' + (answer.error.message || 'Failed to send message'));
      return false;
    }
    await Promise.all([threadKeys.threads(tourId), key].map((queryKey) => queryClient.invalidateQueries({ queryKey })));
    return true;
  };

  return (
    <aside
      className={cn('relative flex min-h-[60vh] flex-col gap-3 rounded-xl border border-border bg-surface p-4', fullScreen ? 'w-full' : 'shrink-0')}
      style={fullScreen ? undefined : { width }}
      aria-label="Conversation"
      data-testid="conversation-panel"
    >
      {!fullScreen && <div className="absolute inset-y-0 left-0 w-1.5 cursor-col-resize hover:bg-primary/30" onPointerDown={startDrag} aria-hidden />}
      <header className="flex items-start gap-2">
        <h2 className="min-w-0 flex-1 font-semibold [overflow-wrap:anywhere]">{title}</h2>
        {mailbox && selected && thread && (
          <Button
            variant="ghost"
            size="sm"
            title={syncing ? 'Syncing…' : 'Sync now'}
            aria-label={syncing ? 'Syncing…' : 'Sync now'}
            onClick={() => {
              setSyncing(true);
              void syncThread(thread.id).finally(() => setSyncing(false));
            }}
          >
            <RefreshCw className={cn('h-4 w-4', syncing && 'animate-spin')} aria-hidden />
          </Button>
        )}
        <Button variant="ghost" size="sm" onClick={() => props.onFullScreen(!fullScreen)} aria-label={fullScreen ? 'Exit full screen' : 'Full screen'} title={fullScreen ? 'Exit full screen' : 'Full screen'}>
          {fullScreen ? <Minimize2 className="h-4 w-4" aria-hidden /> : <Maximize2 className="h-4 w-4" aria-hidden />}
        </Button>
        <Button variant="ghost" size="sm" onClick={props.onClose} aria-label="Close thread" title="Close thread">
          <X className="h-4 w-4" aria-hidden />
        </Button>
      </header>
      {!mailbox && status.isFetched && (
        <p className="rounded-lg border border-amber-500/40 bg-amber-500/10 px-3 py-2 text-xs">
          <strong>Email not connected</strong> — Messages will be sent from {settings.noReplySenderEmail || 'the Tourvane sender'} and replies may not sync.{' '}
          <Link to={pagePath('Profile')} className="text-primary underline">
            Connect email
          </Link>{' '}
          to enable true conversations.
        </p>
      )}
      {requests.length === 0 ? (
        <p className="text-sm text-muted-foreground">No advance forms have been sent yet</p>
      ) : (
        <ul className="flex flex-col gap-1">
          {requests.map((request) => {
            const files = venueMessages.filter((m) => m.advance_request_id === request.id).reduce((n, m) => n + attachmentList(m.attachments).length, 0);
            return (
              <li key={request.id}>
                <button
                  type="button"
                  onClick={() => setSelectedId((current) => (current === request.id ? null : request.id))}
                  aria-current={request.id === selectedId}
                  className={cn('flex w-full items-center gap-2 rounded-lg px-2 py-1.5 text-left text-sm hover:bg-surface-raised', request.id === selectedId && 'bg-surface-raised')}
                >
                  {request.status === 'submitted' && <CheckCircle2 className="h-4 w-4 shrink-0 text-success" aria-label="Answered" />}
                  <span className="min-w-0 flex-1">
                    <span className="block truncate">{request.recipient_email}</span>
                    <span className="block text-xs text-muted-foreground">Sent {sentTime(request.sent_at)}</span>
                  </span>
                  {files > 0 && (
                    <span className="flex items-center gap-0.5 text-xs text-muted-foreground" title={files + ' attachment' + (files === 1 ? '' : 's') + ' from the venue'}>
                      <Paperclip className="h-3 w-3" aria-hidden />
                      {files}
                    </span>
                  )}
                  {request.status === 'submitted' && <span className="text-xs text-success">Completed</span>}
                </button>
              </li>
            );
          })}
        </ul>
      )}
      {selected && (
        <>
          {response && props.copyInvoke && (
            <CopyToDaySheet key={response.id} responseId={response.id} invoke={props.copyInvoke} onCopied={props.onCopied} dayLink={props.dayLink} />
          )}
          <ol className="flex min-h-0 flex-1 flex-col gap-2 overflow-y-auto" data-testid="conversation-messages">
            {shown.length === 0 && <li className="text-sm text-muted-foreground">Start a conversation with {selected.recipient_email}</li>}
            {shown.map((message) => (
              <MessageBubble key={message.id} message={message} dark={!lightMode} daySheet={daySheetFiles} />
            ))}
          </ol>
          <ReplyBox
            key={selected.id}
            tourId={tourId}
            recipient={selected.recipient_email}
            hasMessages={conversation.length > 0}
            connectedEmail={mailbox?.connected_email ?? null}
            initialCc={initialCc}
            fill={fill}
            lightMode={lightMode}
            onSend={send}
          />
        </>
      )}
    </aside>
  );
}

function addressLine(value: unknown): string[] {
  return listOf<unknown>(value).filter((a): a is string => typeof a === 'string');
}

interface DaySheetFiles {
  isSaved(url: string): boolean;
  save(file: MessageAttachment): Promise<void>;
}

function MessageBubble({ message, dark, daySheet }: { message: AdvanceEmailMessage; dark: boolean; daySheet: DaySheetFiles }) {
  const outbound = message.direction !== 'inbound';
  const from = message.from_email ?? message.sender_email ?? '';
  const colours = outbound ? null : senderColour(from, dark);
  const to = addressLine(message.to_emails);
  const cc = addressLine(message.cc_emails);
  // Only http(s) addresses become links.
  const files = attachmentList(message.attachments).flatMap((f) => {
    const url = safeLink(f.url);
    return url ? [{ ...f, url }] : [];
  });
  const missing = notKeptFiles(message.attachments);
  const { toast } = useToast();
  const open = async (file: MessageAttachment) => {
    try {
      await openFile(await attachmentAddress(file.url), file.filename);
    } catch (error) {
      toast({ title: 'Could not open attachment', description: openFailureText(error), variant: 'destructive' });
    }
  };
  return (
    <li
      className={cn('max-w-[90%] rounded-xl border px-3 py-2 text-sm', outbound ? 'self-end border-primary/30 bg-primary/10' : 'self-start')}
      style={colours ? { background: colours.background, borderColor: colours.border, color: colours.text } : undefined}
      data-direction={message.direction}
    >
      <div className="mb-1 flex items-center justify-between gap-3 text-xs opacity-80">
        <span className="font-medium">{outbound ? 'You' : from.split('@')[0]}</span>
        <span>{messageTime(message.sent_at)}</span>
      </div>
      {to.length > 1 && <p className="text-xs opacity-80">To: {to.join(', ')}</p>}
      {cc.length > 0 && <p className="text-xs opacity-80">Cc: {cc.join(', ')}</p>}
      {outbound ? (
        <RichTextDisplay content={message.body ?? ''} className="[&_li]:ml-[1.4em] [&_p]:mb-[0.5em] [&_a]:underline" />
      ) : (
        <p className="whitespace-pre-wrap">{message.body}</p>
      )}
      {files.length > 0 && (
        <ul className="mt-1 flex flex-col gap-0.5 text-xs">
          {files.map((file) => (
            <li key={file.url} className="flex flex-wrap items-center gap-2">
              <button type="button" className="underline" title="Open attachment" onClick={() => void open(file)}>
                {file.filename || 'Attachment'}
              </button>
              {!outbound &&
                (daySheet.isSaved(file.url) ? (
                  <span className="flex items-center gap-0.5 opacity-80">
                    <CheckCircle2 className="h-3 w-3" aria-hidden /> Saved to day sheet
                  </span>
                ) : (
                  <button type="button" className="underline opacity-80 hover:opacity-100" onClick={() => void daySheet.save(file)}>
                    Save to day sheet
                  </button>
                ))}
            </li>
          ))}
        </ul>
      )}
      {missing.length > 0 && (
        <ul className="mt-1 flex flex-col gap-0.5 text-xs opacity-80" aria-label="Files not kept">
          {missing.map((file, i) => (
            <li key={i} data-testid="file-not-kept">
              {file.filename}
              {file.size !== undefined && ' (' + sizeLabel(file.size) + ')'} — not kept: {file.reason}
            </li>
          ))}
        </ul>
      )}
    </li>
  );
}
