// One category of the selected show date: its state, its send action and, expanded, its recipients or
// its response.
import { BellRing, ChevronDown, ChevronUp, MessagesSquare, Send, Trash2 } from 'lucide-react';
import { useEffect, useState } from 'react';
import { Link } from 'react-router';
import { Button } from '../../foundation/ui/button';
import { Card } from '../../foundation/ui/card';
import { cn } from '../../foundation/ui/cn';
import type { AdvanceContactGroup, AdvanceMessage, AdvanceRequest, AdvanceResponse } from '../advanceRecords';
import { capitalised, contactField } from '../advanceRecords';
import { hasValidRecipient } from '../emailList';
import { FAILED_REQUEST_STATUS, isSubmittedOrBeyond, statusBadge, type AdvanceStatusLabel } from '../advanceStatus';
import { CardFiles } from './CardFiles';
import { cardFileList, filesField, type CardFile } from './cardFiles';
import { RecipientsEditor } from './RecipientsEditor';
import { ResponseView } from './ResponseView';

export const CATEGORY_DESCRIPTIONS: Record<string, string> = {
  general: 'Contact info, tourvane times, door times, capacity',
  production: 'PA, monitors, PM contact, stage plot, tech rider',
  hospitality: 'Dressing rooms, catering, dietary notes',
};

const BADGE_CLASSES: Record<string, string> = {
  Submitted: 'bg-success/15 text-success',
  'Sent · waiting': 'bg-amber-500/15 text-amber-700 dark:text-amber-300',
  'Ready to send': 'bg-surface-raised text-foreground',
  'Not started': 'bg-muted text-muted-foreground',
  Thread: 'bg-primary/15 text-primary',
};

interface Props {
  tourId: string;
  venueId: string;
  category: string;
  status: AdvanceStatusLabel;
  group: AdvanceContactGroup | undefined;
  requests: AdvanceRequest[];
  responses: AdvanceResponse[];
  messages: AdvanceMessage[];
  canEdit: boolean;
  sending: boolean;
  onSend: () => void;
  onSaveContacts: (cc: boolean, value: string) => Promise<void>;
  /** Keeps the card's own files (sent with its advance e-mail). */
  onSaveFiles: (files: CardFile[]) => Promise<void>;
  /** Copies a response into the day sheet; answers the show date written, or null. */
  onCopy: (responseId: string) => Promise<string | null>;
  /** The day-sheet address of a written show date. */
  dayLink: (venueId: string) => string;
  /** Opens or closes the conversation panel on this card. */
  onConversation?: () => void;
  /** Opens the panel with a polite reminder in the reply box. */
  onChase?: () => void;
  /** A custom thread's card: its title and recipients, deleted with its messages. */
  customThread?: { title: string; recipient: string | null; cc: string[] };
  onDelete?: () => void;
  /** The "Tour rider" tick, when the tour has rider packs to send. */
  riderTick?: { checked: boolean; onChange: (checked: boolean) => void };
}

export function CategoryCard(props: Props) {
  const { tourId, venueId, category, status, group, requests, responses, messages, canEdit, sending, onSend, onSaveContacts, onSaveFiles, onCopy, dayLink } = props;
  const { onConversation, onChase, customThread, onDelete, riderTick } = props;
  const [expanded, setExpanded] = useState(false);
  const [copying, setCopying] = useState(false);
  const sentCount = requests.filter((r) => r.status !== FAILED_REQUEST_STATUS).length;
  const [copiedTo, setCopiedTo] = useState<string | null>(null);
  const badge = statusBadge(status, Boolean(customThread));
  const to = (group?.[contactField(category)] ?? '') as string;
  // What the To field holds while it is typed in, before it is saved.
  const [typedTo, setTypedTo] = useState<string | null>(null);
  const toShown = typedTo ?? to;
  useEffect(() => {
    if (typedTo !== null && typedTo === to) setTypedTo(null);
  }, [to, typedTo]);
  const cc = (group?.[contactField(category, true)] ?? '') as string;
  const submitted = isSubmittedOrBeyond(status);
  const latest = [...responses].sort((a, b) => (b.submitted_at ?? '').localeCompare(a.submitted_at ?? ''))[0];
  const cardKey = venueId + '-' + category;

  return (
    <Card className="flex flex-col gap-3 p-4" data-testid={`advance-card-${category}`}>
      <div className="flex flex-wrap items-start gap-3">
        <div className="min-w-0 flex-1">
          <div className="flex flex-wrap items-center gap-2">
            <h3 className="font-semibold [overflow-wrap:anywhere]">{customThread ? customThread.title : capitalised(category)}</h3>
            <span className={cn('rounded-full px-2 py-0.5 text-xs font-medium', BADGE_CLASSES[badge])}>{badge}</span>
          </div>
          <p className="text-sm text-muted-foreground">{customThread ? 'Custom thread' : CATEGORY_DESCRIPTIONS[category]}</p>
        </div>
        <div className="flex flex-wrap items-center gap-2">
          {onConversation && (customThread || status === 'Sent') && (
            <Button variant="secondary" size="sm" onClick={onConversation}>
              <MessagesSquare className="h-4 w-4" aria-hidden /> Conversation
            </Button>
          )}
          {onChase && !customThread && status === 'Sent' && canEdit && (
            <Button variant="secondary" size="sm" title="Send a polite reminder to the promoter" onClick={onChase}>
              <BellRing className="h-4 w-4" aria-hidden /> Chase
            </Button>
          )}
          {customThread && canEdit && onDelete && (
            <Button variant="ghost" size="sm" aria-label="Delete thread" title="Delete thread" onClick={onDelete}>
              <Trash2 className="h-4 w-4" aria-hidden />
            </Button>
          )}
          {!customThread && status === 'Sent' && (
            <Button variant="secondary" size="sm" disabled={!canEdit || sending} title="Advance already sent — click to resend" onClick={onSend}>
              <Send className="h-4 w-4" aria-hidden /> Sent
            </Button>
          )}
          {!customThread && !submitted && status !== 'Sent' && toShown.trim() !== '' && (
            <Button
              size="sm"
              disabled={!canEdit || sending || !hasValidRecipient(toShown)}
              title={hasValidRecipient(toShown) ? undefined : 'Enter a valid e-mail address in To'}
              onClick={onSend}
            >
              <Send className="h-4 w-4" aria-hidden /> {sending ? 'Sending…' : 'Send advance'}
            </Button>
          )}
          <Button variant="ghost" size="sm" aria-expanded={expanded} onClick={() => setExpanded((open) => !open)}>
            {expanded ? <ChevronUp className="h-4 w-4" aria-hidden /> : <ChevronDown className="h-4 w-4" aria-hidden />}
            {expanded ? 'Collapse' : 'Expand'}
          </Button>
        </div>
      </div>
      {expanded && submitted && latest && (
        <>
          <ResponseView response={latest} requestCount={requests.length} messages={messages.filter((m) => m.advance_request_id === latest.advance_request_id)} />
          {canEdit && (
            <div className="flex flex-wrap items-center gap-3">
              <Button
                size="sm"
                variant="secondary"
                disabled={copying}
                onClick={() => {
                  setCopying(true);
                  void onCopy(latest.id)
                    .then((written) => written && setCopiedTo(written))
                    .finally(() => setCopying(false));
                }}
              >
                {copying ? 'Copying…' : 'Copy to Day Sheet'}
              </Button>
              {copiedTo && (
                <Link to={dayLink(copiedTo)} className="text-sm text-primary hover:underline">
                  View updated day
                </Link>
              )}
            </div>
          )}
        </>
      )}
      {expanded && customThread && (
        <div className="flex flex-col gap-1 text-sm">
          <p>
            <span className="text-muted-foreground">To:</span> {customThread.recipient || '—'}
          </p>
          {customThread.cc.length > 0 && (
            <p>
              <span className="text-muted-foreground">CC:</span> {customThread.cc.join(', ')}
            </p>
          )}
          <p className="text-muted-foreground">Use the Conversation panel to reply or add more recipients.</p>
        </div>
      )}
      {expanded && !customThread && !submitted && canEdit && <RecipientsEditor cardKey={cardKey} to={to} cc={cc} onSave={onSaveContacts} onTypingTo={setTypedTo} />}
      {expanded && !customThread && !submitted && canEdit && (
        <CardFiles tourId={tourId} files={cardFileList(group?.[filesField(category)])} onChange={onSaveFiles} riderTick={riderTick} />
      )}
      {expanded && !customThread && !submitted && !canEdit && <p className="text-sm text-muted-foreground">Waiting for the promoter's answers.</p>}
      {expanded && !customThread && status === 'Sent' && (
        <p className="text-xs text-muted-foreground">
          Sent · awaiting reply{sentCount > 1 ? ' (' + sentCount + ' sent)' : ''}
        </p>
      )}
    </Card>
  );
}
