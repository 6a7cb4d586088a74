// The Advance page of one tour ("/advance?id=…"): per show date and category the recipients, the
// advance e-mail with its form link, the state of the request and the promoter's answers.
import { useQueryClient } from '@tanstack/react-query';
import { ArrowLeft, FilePen, Mail, MessagesSquare, RefreshCw } from 'lucide-react';
import { useEffect, useMemo, useState } from 'react';
import { Link, useSearchParams } from 'react-router';
import { useConfirm } from '../foundation/confirm/useConfirm';
import { parseLocalDate } from '../foundation/dateUtils';
import { useModuleGate } from '../app/guards/useModuleGate';
import { pagePath } from '../app/navigation/pagePath';
import { TOUR_ID_KEYS, firstParam } from '../app/navigation/urlParams';
import { useModuleBackUrl } from '../app/navigation/useModuleBackUrl';
import { Button } from '../foundation/ui/button';
import { Card } from '../foundation/ui/card';
import { cn } from '../foundation/ui/cn';
import { SpinnerScreen } from '../foundation/ui/spinner';
import { Tabs, TabsContent, TabsList, TabsTrigger } from '../foundation/ui/tabs';
import { remoteActions } from '../backend/remoteActions';
import type { TourRecord } from '../store/entityMap';
import { useCurrentUser, useTour } from '../tours/detail/tourData';
import { STANDARD_CATEGORIES, contactField, isCustomCategory, isStandardCategory, jsonList, type AdvanceMessage, type AdvanceRequest } from './advanceRecords';
import { advanceStatus, isSentOrBeyond, isSubmittedOrBeyond, statusBar, type AdvanceState } from './advanceStatus';
import { noValidRecipientsText, parseEmailList, sendConfirmationText } from './emailList';
import { copyResponseToDaySheet, type CopyAnswer, type CopyInvoke } from './copyResponse';
import { refreshCopiedDay } from './copyRefresh';
import { reportConfirmed } from '../foundation/feedback/confirmedOutcome';
import { CategoryCard } from './page/CategoryCard';
import { cardFileList, filesField, type CardFile } from './page/cardFiles';
import { insertRequest, markRequestFailed, readContactGroups, saveContactField, useAdvanceData, useAdvanceRefresh, type ShowDate } from './page/advanceData';
import { remainingConfirmation, remainingCandidates, sendRemainingLabel } from './page/sendRemaining';
import { sendAdvance, sendResultText, senderOf, ADVANCE_LIFETIME_MS } from './sendAdvance';
import { AddShowDayDialog } from './bookings/AddShowDayDialog';
import { BookingTracker } from './bookings/BookingTracker';
import { useLightMode } from '../app/theme/useLightMode';
import { ConversationPanel } from './conversation/ConversationPanel';
import { NewThreadDialog } from './conversation/NewThreadDialog';
import { deleteCustomThread } from './conversation/customThreads';
import { chaseHtml } from './conversation/replyMessage';
import { threadKeys, useThreadMessages, useThreads } from './conversation/threadData';
import type { AdvanceEmailThread } from './conversation/threadRecords';
import { TemplateEditor } from './templates/TemplateEditor';
import { riderUrlForSending, useRiderPacksForSending } from './templates/riderForSending';
import { toast } from '../foundation/ui/toaster';
import { showOutcome } from '../foundation/feedback/outcomeToast';

const BAR_CLASSES = { green: 'bg-success', amber: 'bg-amber-500', grey: 'bg-muted' } as const;

const shortDate = (date: string | null | undefined) =>
  parseLocalDate(date ?? undefined)?.toLocaleDateString('en-GB', { weekday: 'short', day: 'numeric', month: 'short' }) ?? '';
const longDate = (date: string | null | undefined) =>
  parseLocalDate(date ?? undefined)?.toLocaleDateString('en-GB', { weekday: 'long', day: 'numeric', month: 'long', year: 'numeric' }) ?? '';
const wait = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

export default function Advance() {
  const [params] = useSearchParams();
  const tourId = firstParam(params, TOUR_ID_KEYS) ?? '';
  const tour = useTour(tourId || undefined);
  const gate = useModuleGate('advance', tourId || null);
  if (!tourId)
    return (
      <section className="mx-auto max-w-xl px-4 py-20 text-center">
        <h1 className="text-xl font-semibold">No Tour Selected</h1>
        <p className="text-sm text-muted-foreground">Please select a tour to continue.</p>
        <Link to={pagePath('Index')} className="mt-4 inline-block text-primary underline">
          Back to Tour Selection
        </Link>
      </section>
    );
  if (tour.isPending || gate.loading) return <SpinnerScreen text="Loading advance..." />;
  if (!tour.data || !gate.allowed)
    return (
      <section className="mx-auto max-w-xl px-4 py-20 text-center">
        <h1 className="text-xl font-semibold">Tour Not Found</h1>
      </section>
    );
  return <AdvancePage tour={tour.data} initialVenueId={params.get('venueId')} initialCategory={params.get('category')} />;
}

function AdvancePage({ tour, initialVenueId, initialCategory }: { tour: TourRecord; initialVenueId: string | null; initialCategory: string | null }) {
  const tourId = tour.id;
  const data = useAdvanceData(tourId);
  const refresh = useAdvanceRefresh(tourId);
  const user = useCurrentUser();
  const { confirm } = useConfirm();
  const backUrl = useModuleBackUrl({ tour });
  const queryClient = useQueryClient();
  const [selectedId, setSelectedId] = useState<string | null>(initialVenueId);
  const [sendingKey, setSendingKey] = useState<string | null>(null);
  const [banner, setBanner] = useState<string | null>(null);
  const [syncing, setSyncing] = useState(false);
  const lightMode = useLightMode();
  const threads = useThreads(tourId);
  const threadMessages = useThreadMessages(tourId);
  const [conversation, setConversation] = useState<{ venueId: string; category: string; fill: string | null } | null>(
    initialVenueId && initialCategory && isStandardCategory(initialCategory) ? { venueId: initialVenueId, category: initialCategory, fill: null } : null,
  );
  const [fullScreen, setFullScreen] = useState(false);
  const [newThreadOpen, setNewThreadOpen] = useState(false);
  const [editingTemplates, setEditingTemplates] = useState(false);
  const [riderTicks, setRiderTicks] = useState<Record<string, boolean>>({});
  const riderPacks = useRiderPacksForSending(tourId, tour.artist_name ?? '');

  const dates = useMemo(() => data.venues.data ?? [], [data.venues.data]);
  const selected = dates.find((d) => d.id === selectedId) ?? dates[0] ?? null;
  useEffect(() => {
    if (dates.length > 0 && !dates.some((d) => d.id === selectedId)) setSelectedId(dates[0].id);
  }, [dates, selectedId]);

  const state: AdvanceState = useMemo(
    () => ({ requests: data.requests.data ?? [], responses: data.responses.data ?? [], contacts: data.contacts.data ?? [] }),
    [data.requests.data, data.responses.data, data.contacts.data],
  );
  const templates = data.templates.data ?? [];
  const canEdit = data.canEdit;
  const copyInvoke: CopyInvoke = async (body) => {
    const { data: answer, error } = await remoteActions.invoke<CopyAnswer>('copy-response-to-tourvane', body, 'Copying the answers');
    return { data: answer, error: error ? { message: error.message } : null };
  };
  const dayLink = (venueId: string) =>
    `${pagePath('TourvaneTour')}?id=${encodeURIComponent(tourId)}&venueId=${encodeURIComponent(venueId)}&date=${encodeURIComponent(
      dates.find((d) => d.id === venueId)?.date ?? '',
    )}`;

  async function runSend(showDate: ShowDate, category: string, to: string, cc: string, extraFiles: CardFile[]) {
    const offline = remoteActions.needsConnection('Sending the advance');
    if (offline) throw offline;
    const template = templates.find((t) => t.name === category && t.is_active) ?? null;
    const outcome = await sendAdvance(
      {
        tour: { id: tourId, name: tour.name, artist_name: tour.artist_name },
        showDate: { id: showDate.id, name: showDate.name, date: showDate.date },
        category,
        to: parseEmailList(to),
        cc: parseEmailList(cc),
        template,
        extraFiles,
        riderUrl: riderTicks[showDate.id + '-' + category] ? await riderUrlForSending(riderPacks.data ?? [], tour.artist_id, tour.artist_name ?? '') : null,
        sender: senderOf(user.data ?? {}),
      },
      {
        newId: () => crypto.randomUUID(),
        now: () => new Date(),
        insertRequest,
        markFailed: markRequestFailed,
        sendEmail: (body) => remoteActions.invoke<{ success?: boolean }>('send-advance-email', body, 'Sending the advance'),
      },
    );
    return outcome;
  }

  async function handleSendAdvance(showDate: ShowDate, category: string) {
    setBanner(null);
    if (!tourId) return setBanner('Missing tour ID');
    if (!showDate.id || !showDate.date) return setBanner('Invalid venue data');
    if (!isStandardCategory(category)) return setBanner('Invalid category: ' + category);
    (document.activeElement as HTMLElement | null)?.blur?.();
    await wait(250);
    const groups = await readContactGroups(tourId);
    const group = groups.find((g) => g.venue_id === showDate.id);
    const toText = (group?.[contactField(category)] ?? '') as string;
    const ccText = (group?.[contactField(category, true)] ?? '') as string;
    if (toText.trim() === '') return setBanner('Please add contacts first');
    const to = parseEmailList(toText);
    if (to.valid.length === 0) return setBanner(noValidRecipientsText(to));
    const cc = parseEmailList(ccText);
    const ok = await confirm({ title: 'Send Advance', message: sendConfirmationText(to, cc), confirmText: 'Send', cancelText: 'Cancel' });
    if (!ok) return;
    setSendingKey(showDate.id + '-' + category);
    try {
      const outcome = await runSend(showDate, category, toText, ccText, cardFileList(group?.[filesField(category)]));
      const text = sendResultText(outcome, cc.valid.length);
      if (text === null) setBanner('No emails were sent — please check the recipients field and try again.');
      else showOutcome(text);
      if (outcome.failed.length > 0) setBanner('Sent to ' + outcome.sent.length + ' recipients, failed for ' + outcome.failed.length);
    } catch (error) {
      setBanner((error instanceof Error && error.message) || 'Failed to send');
    } finally {
      setSendingKey(null);
      await refresh();
    }
  }

  async function handleSendRemaining(showDate: ShowDate) {
    const groups = await readContactGroups(tourId);
    const candidates = remainingCandidates({ ...state, contacts: groups }, showDate.id);
    if (candidates.length === 0) {
      toast.info('Nothing to send — remaining categories have no contacts, or everything is already sent.');
      return;
    }
    const ok = await confirm({ title: 'Send remaining advances', message: remainingConfirmation(showDate.name ?? '', candidates), confirmText: 'Send all', cancelText: 'Cancel' });
    if (!ok) return;
    const group = groups.find((g) => g.venue_id === showDate.id);
    for (const category of candidates) {
      const toText = (group?.[contactField(category)] ?? '') as string;
      if (parseEmailList(toText).valid.length === 0) continue;
      setSendingKey(showDate.id + '-' + category);
      try {
        await runSend(showDate, category, toText, (group?.[contactField(category, true)] ?? '') as string, cardFileList(group?.[filesField(category)]));
      } catch (error) {
        console.error('[advance] sending ' + category + ' failed:', error);
      }
    }
    setSendingKey(null);
    await refresh();
  }

  async function sendTestEmail() {
    const email = user.data?.email;
    const first = data.venues.data?.[0];
    if (!email) return;
    if (!first) {
      toast.warning('No venues found to test with');
      return;
    }
    const template = templates.find((t) => t.name === 'general') ?? null;
    const now = new Date();
    const request: AdvanceRequest = {
      id: crypto.randomUUID(),
      tour_id: tourId,
      venue_id: first.id,
      venue_name: first.name || 'Test Venue',
      show_date: first.date || now.toISOString(),
      category: 'general',
      recipient_email: email,
      status: 'sent',
      sent_at: now.toISOString(),
      token: crypto.randomUUID(),
      expires_at: new Date(now.getTime() + ADVANCE_LIFETIME_MS).toISOString(),
      template_id: template?.id ?? null,
      is_test: true,
    };
    await reportConfirmed(
      async () => {
        // Offline nothing is written: the request would only be marked failed once the mail could not go.
        const offline = remoteActions.needsConnection('Sending the test e-mail');
        if (offline) throw offline;
        await insertRequest(request);
        const { data: answer, error } = await remoteActions.invoke<{ success?: boolean }>('send-advance-email', {
          recipient_email: email,
          tour_id: tourId,
          venue_id: first.id,
          tour_name: tour.name,
          artist_name: tour.artist_name,
          venue_name: request.venue_name,
          show_date: request.show_date,
          category: 'general',
          token: request.token,
          email_signoff: template?.email_signoff ?? '',
          email_subject: template?.email_subject || 'Advance Form Request',
          advance_request_id: request.id,
        }, 'Sending the test e-mail');
        if (error || !answer?.success) {
          await markRequestFailed(request.id).catch((failure: unknown) => console.error('[advance] marking the test request failed did not work:', failure));
          throw new Error(error ? error.message : 'The e-mail was not sent');
        }
      },
      {
        success: () => toast.success('✅ Test email sent to ' + email),
        failure: (message) => toast.error('❌ Failed to send test email: ' + message),
      },
    );
  }

  async function sync() {
    setSyncing(true);
    await Promise.all([refresh(), wait(500)]);
    setSyncing(false);
  }

  async function removeThread(thread: AdvanceEmailThread) {
    const ok = await confirm({
      title: 'Delete ' + (thread.title ? '"' + thread.title + '"' : 'this thread') + '?',
      message: 'This removes the thread and every message in it. It cannot be undone.',
      confirmText: 'Delete',
      cancelText: 'Cancel',
      destructive: true,
    });
    if (!ok) return;
    if (conversation?.category === thread.category) setConversation(null);
    try {
      await deleteCustomThread(thread);
    } catch (error) {
      toast.error('Failed to delete thread: ' + ((error instanceof Error && error.message) || 'Unknown error'));
    }
    await Promise.all([['advanceRequests', tourId], threadKeys.threads(tourId)].map((queryKey) => queryClient.invalidateQueries({ queryKey })));
  }

  const toggleConversation = (category: string, fill: string | null = null) =>
    setConversation((open) => (open && open.category === category && open.venueId === selected?.id && fill === null ? null : selected ? { venueId: selected.id, category, fill } : null));
  const panelThread = conversation ? (threads.data ?? []).find((t) => t.venue_id === conversation.venueId && t.category === conversation.category && isCustomCategory(t.category)) : undefined;
  const panelDate = conversation ? dates.find((d) => d.id === conversation.venueId) : undefined;

  const back = backUrl ?? `${pagePath('TourDashboard')}?id=${encodeURIComponent(tourId)}&stay=true`;

  return (
    <div className="mx-auto flex w-full max-w-6xl flex-col gap-4 px-4 py-6">
      <header className="flex flex-wrap items-center gap-3">
        <Link to={back} className="text-muted-foreground hover:text-foreground" aria-label="Back">
          <ArrowLeft className="h-5 w-5" aria-hidden />
        </Link>
        <div className="min-w-0 flex-1">
          <h1 className="text-2xl font-bold">Advance</h1>
          <p className="truncate text-sm text-muted-foreground">
            {tour.name}
            {tour.artist_name ? ' • ' + tour.artist_name : ''}
          </p>
        </div>
        <Button variant="secondary" onClick={() => void sync()} disabled={syncing}>
          <RefreshCw className={cn('h-4 w-4', syncing && 'animate-spin')} aria-hidden /> {syncing ? 'Syncing' : 'Sync'}
        </Button>
        {canEdit && (
          <Button variant="secondary" onClick={() => setEditingTemplates(true)}>
            <FilePen className="h-4 w-4" aria-hidden /> Edit Forms
          </Button>
        )}
        {canEdit && (
          <Button variant="secondary" onClick={() => void sendTestEmail()}>
            <Mail className="h-4 w-4" aria-hidden /> Send Test Email
          </Button>
        )}
      </header>
      {banner && (
        <div role="alert" className="flex items-start gap-3 rounded-lg border border-destructive/40 bg-destructive/10 px-3 py-2 text-sm text-destructive">
          <div className="min-w-0 flex-1">
            <p className="font-semibold">Failed to Send Advance</p>
            <p className="[overflow-wrap:anywhere]">{banner}</p>
          </div>
          <Button variant="ghost" size="sm" onClick={() => setBanner(null)}>
            Dismiss
          </Button>
        </div>
      )}
      <Tabs defaultValue="forms">
        <TabsList>
          <TabsTrigger value="forms">Advance Forms</TabsTrigger>
          <TabsTrigger value="bookings">Bookings</TabsTrigger>
        </TabsList>
        <TabsContent value="forms" className="mt-4">
          <div className="flex items-start gap-4">
          <div className={cn('grid min-w-0 flex-1 gap-4 md:grid-cols-[16rem_minmax(0,1fr)]', conversation && fullScreen && 'hidden')}>
            <nav className="flex flex-col gap-1" aria-label="Show dates">
              {dates.map((date) => (
                <button
                  key={date.id}
                  type="button"
                  onClick={() => setSelectedId(date.id)}
                  aria-current={selected?.id === date.id}
                  className={cn(
                    'flex flex-col gap-1 rounded-lg border border-transparent px-3 py-2 text-left hover:bg-surface-raised',
                    selected?.id === date.id && 'border-border bg-surface-raised',
                  )}
                >
                  <span className="text-xs text-muted-foreground">{shortDate(date.date)}</span>
                  <span className="truncate font-medium">{date.name}</span>
                  {date.city && <span className="truncate text-xs text-muted-foreground">{date.city}</span>}
                  <span className="flex gap-1">
                    {STANDARD_CATEGORIES.map((category) => (
                      <span key={category} className={cn('h-1.5 flex-1 rounded-full', BAR_CLASSES[statusBar(advanceStatus(state, date.id, category).label)])} />
                    ))}
                  </span>
                </button>
              ))}
              {dates.length === 0 && canEdit && <p className="px-3 text-sm text-muted-foreground">No confirmed shows yet. Add one in Tourvane to start advancing.</p>}
              {canEdit && <AddShowDayDialog tourId={tourId} />}
            </nav>
            {selected ? (
              <DatePanel
                date={selected}
                state={state}
                canEdit={canEdit}
                sendingKey={sendingKey}
                messages={data.messages.data ?? []}
                onSend={(category) => void handleSendAdvance(selected, category)}
                onSendRemaining={() => void handleSendRemaining(selected)}
                onCopy={(responseId) =>
                  copyResponseToDaySheet(responseId, { invoke: copyInvoke, confirm, alert: showOutcome }).then(async (written) => {
                    if (written) await refreshCopiedDay(queryClient, tourId, written);
                    return written;
                  })
                }
                dayLink={dayLink}
                onSaveContacts={async (category, cc, value) => {
                  await saveContactField(tourId, selected.id, contactField(category, cc), value);
                  await refresh();
                }}
                onSaveFiles={async (category, files) => {
                  await saveContactField(tourId, selected.id, filesField(category), files);
                  await refresh();
                }}
                threads={(threads.data ?? []).filter((t) => t.venue_id === selected.id && isCustomCategory(t.category) && t.title)}
                onConversation={(category) => toggleConversation(category)}
                onChase={(category) => toggleConversation(category, chaseHtml(category, selected.name))}
                onNewThread={() => setNewThreadOpen(true)}
                onDeleteThread={(thread) => void removeThread(thread)}
                riderTick={
                  (riderPacks.data ?? []).length > 0
                    ? (category) => ({
                        checked: Boolean(riderTicks[selected.id + '-' + category]),
                        onChange: (checked) => setRiderTicks((ticks) => ({ ...ticks, [selected.id + '-' + category]: checked })),
                      })
                    : undefined
                }
              />
            ) : (
              <p className="text-muted-foreground">No shows found for this tour.</p>
            )}
          </div>
          {conversation && panelDate && (
            <ConversationPanel
              key={conversation.venueId + '-' + conversation.category}
              tourId={tourId}
              dateId={conversation.venueId}
              dateName={panelDate.name || panelDate.city || ''}
              category={conversation.category}
              customTitle={panelThread?.title ?? null}
              requests={state.requests.filter((r) => r.venue_id === conversation.venueId && r.category === conversation.category && !r.is_test)}
              threads={threads.data ?? []}
              messages={threadMessages.data ?? []}
              venueMessages={data.messages.data ?? []}
              responses={state.responses.filter((r) => r.category === conversation.category)}
              copyInvoke={canEdit ? copyInvoke : null}
              onCopied={(showDateId) => refreshCopiedDay(queryClient, tourId, showDateId)}
              dayLink={dayLink}
              user={{ id: user.data?.id as string | undefined, email: user.data?.email as string | undefined, full_name: user.data?.full_name as string | undefined }}
              fill={conversation.fill}
              fullScreen={fullScreen}
              lightMode={lightMode}
              onFullScreen={setFullScreen}
              onClose={() => {
                setConversation(null);
                setFullScreen(false);
              }}
            />
          )}
          </div>
          {canEdit && (
            <TemplateEditor
              open={editingTemplates}
              tourId={tourId}
              artistName={tour.artist_name ?? ''}
              templates={templates}
              lightMode={lightMode}
              onClose={() => setEditingTemplates(false)}
            />
          )}
          {selected && canEdit && (
            <NewThreadDialog
              open={newThreadOpen}
              tourId={tourId}
              date={{ id: selected.id, name: selected.name, date: selected.date }}
              user={{ email: user.data?.email as string | undefined, full_name: user.data?.full_name as string | undefined }}
              lightMode={lightMode}
              onClose={() => setNewThreadOpen(false)}
              onCreated={(category) => {
                setNewThreadOpen(false);
                void Promise.all([['advanceRequests', tourId], threadKeys.threads(tourId)].map((queryKey) => queryClient.invalidateQueries({ queryKey })));
                setConversation({ venueId: selected.id, category, fill: null });
              }}
            />
          )}
        </TabsContent>
        <TabsContent value="bookings" className="mt-4">
          <BookingTracker tourId={tourId} tourName={tour.name} artistName={tour.artist_name} canEdit={canEdit} />
        </TabsContent>
      </Tabs>
    </div>
  );
}

interface DatePanelProps {
  date: ShowDate;
  state: AdvanceState;
  canEdit: boolean;
  sendingKey: string | null;
  messages: AdvanceMessage[];
  onSend: (category: string) => void;
  onSendRemaining: () => void;
  onSaveContacts: (category: string, cc: boolean, value: string) => Promise<void>;
  onSaveFiles: (category: string, files: CardFile[]) => Promise<void>;
  onCopy: (responseId: string) => Promise<string | null>;
  dayLink: (venueId: string) => string;
  threads: AdvanceEmailThread[];
  onConversation: (category: string) => void;
  onChase: (category: string) => void;
  onNewThread: () => void;
  onDeleteThread: (thread: AdvanceEmailThread) => void;
  riderTick?: (category: string) => { checked: boolean; onChange: (checked: boolean) => void };
}

function DatePanel(props: DatePanelProps) {
  const { date, state, canEdit, sendingKey, messages, onSend, onSendRemaining, onSaveContacts, onCopy, dayLink } = props;
  const customThreads = props.threads.filter((thread, index, all) => all.findIndex((t) => t.category === thread.category) === index);
  const statuses = STANDARD_CATEGORIES.map((category) => advanceStatus(state, date.id, category).label);
  const sent = statuses.filter(isSentOrBeyond).length;
  const submitted = statuses.filter(isSubmittedOrBeyond).length;
  const remainingLabel = sendRemainingLabel(statuses);
  return (
    <section className="flex min-w-0 flex-col gap-4">
      <div>
        <h2 className="text-xl font-semibold">
          {date.name}
          {date.city ? ' · ' + date.city : ''}
        </h2>
        <p className="text-sm text-muted-foreground">{longDate(date.date)}</p>
      </div>
      <Card className="flex flex-col gap-2 p-4">
        <div className="flex flex-wrap items-center justify-between gap-2">
          <span className="text-sm font-medium">Advance progress</span>
          {remainingLabel && canEdit && (
            <Button size="sm" variant="secondary" onClick={onSendRemaining} disabled={sendingKey !== null}>
              {remainingLabel}
            </Button>
          )}
        </div>
        <div className="flex h-2 overflow-hidden rounded-full bg-muted" aria-hidden>
          <span className="bg-success" style={{ width: `${(submitted / 3) * 100}%` }} />
          <span className="bg-amber-500" style={{ width: `${((sent - submitted) / 3) * 100}%` }} />
        </div>
        <span className="text-xs text-muted-foreground">
          {sent} / 3 sent · {submitted} submitted
        </span>
      </Card>
      {STANDARD_CATEGORIES.map((category, index) => (
        <CategoryCard
          key={date.id + category}
          tourId={date.tour_id ?? ''}
          venueId={date.id}
          category={category}
          status={statuses[index]}
          group={state.contacts.find((g) => g.venue_id === date.id)}
          requests={state.requests.filter((r) => r.venue_id === date.id && r.category === category && !r.is_test)}
          responses={state.responses.filter((r) => r.venue_id === date.id && r.category === category)}
          messages={messages}
          canEdit={canEdit}
          sending={sendingKey === date.id + '-' + category}
          onSend={() => onSend(category)}
          onSaveContacts={(cc, value) => onSaveContacts(category, cc, value)}
          onSaveFiles={(files) => props.onSaveFiles(category, files)}
          onCopy={onCopy}
          dayLink={dayLink}
          onConversation={() => props.onConversation(category)}
          onChase={() => props.onChase(category)}
          riderTick={props.riderTick?.(category)}
        />
      ))}
      {customThreads.map((thread) => {
        const request = state.requests.find((r) => r.id === thread.advance_request_id);
        return (
          <CategoryCard
            key={thread.id}
            tourId={date.tour_id ?? ''}
            venueId={date.id}
            category={thread.category ?? ''}
            status="Sent"
            group={undefined}
            requests={request ? [request] : []}
            responses={[]}
            messages={messages}
            canEdit={canEdit}
            sending={false}
            onSend={() => undefined}
            onSaveContacts={async () => undefined}
            onSaveFiles={async () => undefined}
            onCopy={async () => null}
            dayLink={dayLink}
            onConversation={() => props.onConversation(thread.category ?? '')}
            customThread={{ title: thread.title ?? '', recipient: thread.recipient_email ?? request?.recipient_email ?? null, cc: jsonList<string>(request?.cc_emails) }}
            onDelete={() => props.onDeleteThread(thread)}
          />
        );
      })}
      {canEdit && (
        <Button variant="secondary" className="self-start" onClick={props.onNewThread}>
          <MessagesSquare className="h-4 w-4" aria-hidden /> New thread
        </Button>
      )}
    </section>
  );
}
