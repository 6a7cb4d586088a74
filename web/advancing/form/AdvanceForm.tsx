// The public advance form a promoter opens from the e-mail link: no account, the token is the only
// credential, and every read and write goes through the backend's token-keyed calls.
import { CheckCircle2, XCircle } from 'lucide-react';
import { useEffect, useMemo, useState, type FormEvent } from 'react';
import { useSearchParams } from 'react-router';
import { parseLocalDate } from '../../foundation/dateUtils';
import { Button } from '../../foundation/ui/button';
import { Card } from '../../foundation/ui/card';
import { Input } from '../../foundation/ui/input';
import { Label } from '../../foundation/ui/label';
import { Logo } from '../../foundation/ui/logo';
import { Spinner } from '../../foundation/ui/spinner';
import type { AdvanceQuestion } from '../advanceRecords';
import type { AdvanceAttachment } from '../attachmentLinks';
import { formHeading, formQuestions } from '../formQuestions';
import { AdvanceFormAttachments } from './AdvanceFormAttachments';
import { notifyAdvanceResponse, openAdvanceForm, submitAdvanceForm, submitAdvanceMessage, type OpenedForm } from './formApi';
import { submitAdvanceSubmission } from './submitForm';
import { toast } from '../../foundation/ui/toaster';

type PageState =
  | { step: 'loading' }
  | { step: 'error'; message: string }
  | { step: 'thanks' }
  | { step: 'form'; opened: OpenedForm };

/** The error card's message for an opened link's state. */
export function openingMessage(state: OpenedForm['state']): string | null {
  if (state === 'invalid_link') return 'Invalid or expired link';
  if (state === 'link_expired') return 'This form link has expired. Please contact tour management.';
  return null;
}

/** "Sunday 5 July 2026" for a "yyyy-MM-dd" text, read as a calendar date wherever the viewer is. */
export function fullShowDate(showDate: string | null | undefined): string {
  const date = parseLocalDate(showDate ?? undefined);
  if (!date) return showDate ?? '';
  return date.toLocaleDateString('en-GB', { weekday: 'long', day: 'numeric', month: 'long', year: 'numeric' });
}

function PageFrame({ children }: { children: React.ReactNode }) {
  return <main className="min-h-screen bg-background px-4 py-10 text-foreground">{children}</main>;
}

export default function AdvanceForm() {
  const [params] = useSearchParams();
  const token = params.get('token');
  const templateId = params.get('template_id');
  const [state, setState] = useState<PageState>(token ? { step: 'loading' } : { step: 'error', message: 'Invalid link - no token provided' });

  useEffect(() => {
    if (!token) return;
    let active = true;
    openAdvanceForm(token, templateId)
      .then((opened) => {
        if (!active) return;
        if (opened.state === 'answered') setState({ step: 'thanks' });
        else if (opened.state === 'open') setState({ step: 'form', opened });
        else setState({ step: 'error', message: openingMessage(opened.state) ?? 'Invalid or expired link' });
      })
      .catch((error: unknown) => {
        console.error('[advance-form] opening failed:', error);
        if (active) setState({ step: 'error', message: 'Failed to load form. Please try again or contact tour management.' });
      });
    return () => {
      active = false;
    };
  }, [token, templateId]);

  return (
    <PageFrame>
      {state.step === 'loading' && (
        <div className="flex justify-center py-20">
          <Spinner className="h-8 w-8 text-primary" label="Loading form" />
        </div>
      )}
      {state.step === 'error' && (
        <Card className="mx-auto flex max-w-lg flex-col items-center gap-3 p-8 text-center">
          <XCircle className="h-10 w-10 text-destructive" aria-hidden />
          <h1 className="text-2xl font-bold">Invalid or Expired Link</h1>
          <p className="text-muted-foreground">{state.message || 'This form link is no longer valid.'}</p>
          <p className="text-sm text-muted-foreground">Please contact tour management if you believe this is an error.</p>
        </Card>
      )}
      {state.step === 'thanks' && (
        <Card className="mx-auto flex max-w-lg flex-col items-center gap-3 p-8 text-center">
          <CheckCircle2 className="h-10 w-10 text-success" aria-hidden />
          <h1 className="text-2xl font-bold">Thank You!</h1>
          <p className="text-muted-foreground">Your advance form has been submitted successfully.</p>
        </Card>
      )}
      {state.step === 'form' && token && <FormBody token={token} opened={state.opened} onSubmitted={() => setState({ step: 'thanks' })} />}
    </PageFrame>
  );
}

function QuestionField({ question, value, onValue }: { question: AdvanceQuestion; value: string; onValue: (value: string) => void }) {
  const id = 'question-' + question.id;
  const common = { id, value, required: Boolean(question.required), onChange: (event: { target: { value: string } }) => onValue(event.target.value) };
  if (question.type === 'textarea')
    return <textarea {...common} rows={4} className="w-full rounded-lg border border-border bg-surface px-3 py-2 text-sm text-foreground" />;
  const type = question.type === 'email' ? 'email' : question.type === 'phone' ? 'tel' : question.type === 'number' ? 'number' : 'text';
  return <Input {...common} type={type} />;
}

function FormBody({ token, opened, onSubmitted }: { token: string; opened: OpenedForm; onSubmitted: () => void }) {
  const request = opened.request;
  const questions = useMemo(() => formQuestions(opened.template?.questions_json, request?.category), [opened, request]);
  const [texts, setTexts] = useState<Record<string, string>>({});
  const [files, setFiles] = useState<Record<string, AdvanceAttachment[]>>({});
  const [message, setMessage] = useState('');
  const [attachments, setAttachments] = useState<AdvanceAttachment[]>([]);
  const [submitting, setSubmitting] = useState(false);

  async function submit(event: FormEvent) {
    event.preventDefault();
    const answers: Record<string, unknown> = {};
    for (const question of questions) answers[question.label] = question.type === 'upload' ? (files[question.id] ?? []) : (texts[question.id] ?? '');
    setSubmitting(true);
    try {
      await submitAdvanceSubmission(
        { token, answers, message, attachments },
        { submitMessage: submitAdvanceMessage, submitAnswers: submitAdvanceForm, notify: notifyAdvanceResponse },
      );
      onSubmitted();
    } catch (error) {
      toast.error('Failed to submit form: ' + ((error instanceof Error && error.message) || 'Please try again or contact tour management.'));
    } finally {
      setSubmitting(false);
    }
  }

  return (
    <form onSubmit={(event) => void submit(event)} className="mx-auto flex max-w-2xl flex-col gap-6">
      <div className="flex flex-col items-center gap-2 text-center">
        <Logo />
        <h1 className="text-2xl font-bold">{formHeading(opened.template?.title, request?.category)}</h1>
        <p className="text-muted-foreground">
          <strong className="text-foreground">{request?.venue_name}</strong> • {fullShowDate(request?.show_date)}
        </p>
        {opened.template?.description && <p className="whitespace-pre-line text-sm text-muted-foreground">{opened.template.description}</p>}
      </div>
      <Card className="flex flex-col gap-5 p-6">
        {questions.map((question) => (
          <div key={question.id} className="flex flex-col gap-1.5">
            <Label htmlFor={'question-' + question.id}>
              {question.label}
              {question.required && <span className="ml-0.5 text-destructive">*</span>}
            </Label>
            {question.type === 'upload' ? (
              <AdvanceFormAttachments
                id={'question-' + question.id}
                token={token}
                disabled={submitting}
                value={files[question.id] ?? []}
                onChange={(list) => setFiles((current) => ({ ...current, [question.id]: list }))}
              />
            ) : (
              <QuestionField question={question} value={texts[question.id] ?? ''} onValue={(value) => setTexts((current) => ({ ...current, [question.id]: value }))} />
            )}
          </div>
        ))}
        <div className="flex flex-col gap-1.5">
          <Label htmlFor="advance-message">Message to Tour Manager</Label>
          <p className="text-xs text-muted-foreground">Have any questions or additional information to share? Leave a message here.</p>
          <textarea
            id="advance-message"
            rows={4}
            value={message}
            placeholder="Optional - type your message here..."
            onChange={(event) => setMessage(event.target.value)}
            className="w-full rounded-lg border border-border bg-surface px-3 py-2 text-sm text-foreground"
          />
        </div>
        <div className="flex flex-col gap-1.5">
          <Label htmlFor="advance-attachments">Attachments (optional)</Label>
          <p className="text-xs text-muted-foreground">Drag-and-drop files (PDFs, images, docs), or paste a Google Drive / Dropbox link.</p>
          <AdvanceFormAttachments id="advance-attachments" token={token} disabled={submitting} value={attachments} onChange={setAttachments} />
        </div>
        <Button type="submit" size="lg" disabled={submitting}>
          {submitting ? 'Submitting...' : 'Submit Form'}
        </Button>
        <p className="text-center text-xs text-muted-foreground">
          By submitting this form, you agree to provide the requested information to the tour management team.
        </p>
      </Card>
    </form>
  );
}
