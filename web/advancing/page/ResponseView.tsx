// A submitted card's content: the latest response's answers and the promoter's messages with it.
import type { AdvanceMessage, AdvanceResponse } from '../advanceRecords';
import { attachmentList, safeLink } from '../attachmentLinks';

function AttachmentLinks({ value, empty }: { value: unknown; empty: string }) {
  const files = attachmentList(value);
  if (files.length === 0) return <span className="text-muted-foreground">{empty}</span>;
  return (
    <span className="flex flex-col">
      {files.map((file, index) => {
        const href = safeLink(file.url);
        const name = file.filename || 'file';
        return href ? (
          <a key={index} href={href} target="_blank" rel="noopener noreferrer" className="text-primary hover:underline">
            {name}
          </a>
        ) : (
          <span key={index}>{name}</span>
        );
      })}
    </span>
  );
}

function answerEntries(response: AdvanceResponse): [string, unknown][] {
  try {
    const parsed: unknown = JSON.parse(response.response_data ?? '{}');
    return parsed && typeof parsed === 'object' && !Array.isArray(parsed) ? Object.entries(parsed) : [];
  } catch {
    return [];
  }
}

const submittedAt = (iso: string | null) =>
  iso ? new Date(iso).toLocaleString('en-GB', { day: 'numeric', month: 'short', year: 'numeric', hour: '2-digit', minute: '2-digit' }) : '';

export function ResponseView({ response, requestCount, messages }: { response: AdvanceResponse; requestCount: number; messages: AdvanceMessage[] }) {
  const answers = answerEntries(response);
  return (
    <div className="flex flex-col gap-3 text-sm">
      <div className="flex flex-wrap items-baseline justify-between gap-2">
        <h4 className="font-semibold">Response{requestCount > 1 ? ' · latest of ' + requestCount : ''}</h4>
        <span className="text-xs text-muted-foreground">Submitted {submittedAt(response.submitted_at)}</span>
      </div>
      {answers.length === 0 ? (
        <p className="text-muted-foreground">Response submitted with no fields filled.</p>
      ) : (
        <dl className="grid grid-cols-1 gap-x-4 gap-y-1 sm:grid-cols-[minmax(0,1fr)_minmax(0,2fr)]">
          {answers.map(([label, value]) => (
            <div key={label} className="contents">
              <dt className="text-muted-foreground">{label}</dt>
              <dd className="break-words">
                {Array.isArray(value) ? (
                  <AttachmentLinks value={value} empty="— (no files uploaded)" />
                ) : value === null || value === undefined || String(value).trim() === '' ? (
                  '—'
                ) : (
                  String(value)
                )}
              </dd>
            </div>
          ))}
        </dl>
      )}
      {messages.length > 0 && (
        <div className="flex flex-col gap-2">
          <h4 className="font-semibold">Message from promoter</h4>
          {messages.map((message) => (
            <div key={message.id} className="rounded-md border border-border bg-surface-raised p-2">
              <p className="text-xs text-muted-foreground">{message.sender_email || 'Promoter'}</p>
              {message.message && <p className="whitespace-pre-line">{message.message}</p>}
              <AttachmentLinks value={message.attachments} empty="" />
            </div>
          ))}
        </div>
      )}
    </div>
  );
}
