// The public form: a new venue ("new") or a suggested edit of one ("edit"). The edit form is filled from the
// record; only non-empty directory fields are proposed. The confirmation link is mailed by the backend to the
// stored address.
import { useQuery } from '@tanstack/react-query';
import { ArrowLeft, CheckCircle2 } from 'lucide-react';
import { useEffect, useState, type FormEvent } from 'react';
import { Link, useNavigate, useParams } from 'react-router';
import { Alert } from '../../foundation/ui/alert';
import { Button } from '../../foundation/ui/button';
import { Card } from '../../foundation/ui/card';
import { Input } from '../../foundation/ui/input';
import { Label } from '../../foundation/ui/label';
import { textareaClass } from '../../teams/pageParts';
import { publicVenueKey } from '../canonicalQueries';
import { readVenue, sendSubmissionVerification, submitVenue } from '../directoryApi';
import { ABOUT_YOU_NOTE, FORM_SECTIONS, SUBMITTER_FIELDS, fieldByKey, formValuesOf, proposedDataOf, type FieldInput } from '../directoryFields';
import { PublicPage } from './PublicFrame';

type Mode = 'new' | 'edit';

function FormInput({ id, input, value, placeholder, required, onChange }: {
  id: string; input: FieldInput; value: string; placeholder?: string; required?: boolean; onChange: (value: string) => void;
}) {
  if (input === 'long') {
    return <textarea id={id} className={`${textareaClass} min-h-[88px]`} value={value} placeholder={placeholder} onChange={(e) => onChange(e.target.value)} />;
  }
  return (
    <Input id={id} type={input === 'number' ? 'number' : input === 'email' ? 'email' : 'text'} value={value} placeholder={placeholder}
      required={required} onChange={(e) => onChange(e.target.value)} />
  );
}

function Field({ id, label, required, children }: { id: string; label: string; required?: boolean; children: React.ReactNode }) {
  return (
    <div className="flex flex-col gap-1.5">
      <Label htmlFor={id}>
        {label}
        {required && <span className="text-destructive"> *</span>}
      </Label>
      {children}
    </div>
  );
}

export function canSubmit(mode: Mode, values: Record<string, string>, busy: boolean): boolean {
  if (busy || !(values.__submitter_email ?? '').includes('@')) return false;
  return mode === 'edit' || ((values.name ?? '').trim() !== '' && (values.city ?? '').trim() !== '');
}

const orNull = (value: string | undefined) => (value && value.trim() ? value.trim() : null);

export default function PublicVenueSubmit({ mode }: { mode: Mode }) {
  const { id = '' } = useParams();
  const navigate = useNavigate();
  const record = useQuery({ queryKey: publicVenueKey(id), queryFn: () => readVenue(id), enabled: mode === 'edit', staleTime: 60_000, retry: false });
  const [values, setValues] = useState<Record<string, string>>({});
  const [busy, setBusy] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  const [sentTo, setSentTo] = useState<string | null>(null);
  // A stored submission whose confirmation e-mail could not be queued: it waits until a mail goes.
  const [unmailed, setUnmailed] = useState<{ id: string; email: string; reason: string } | null>(null);

  const venue = record.data ?? null;
  useEffect(() => {
    if (mode === 'edit' && venue) setValues((current) => ({ ...formValuesOf(venue), ...current }));
  }, [mode, venue]);

  const set = (key: string) => (value: string) => setValues((current) => ({ ...current, [key]: value }));
  const backTo = mode === 'edit' ? `/venues/${encodeURIComponent(id)}` : '/venues';

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (!canSubmit(mode, values, busy)) return;
    setBusy(true);
    setFailure(null);
    const proposed = proposedDataOf(values);
    const email = values.__submitter_email.trim();
    try {
      const { id: submissionId } = await submitVenue({
        kind: mode === 'edit' ? 'edit_proposal' : 'new_venue',
        venueId: mode === 'edit' ? id : null,
        proposedData: proposed,
        email,
        name: orNull(values.__submitter_name),
        relationship: orNull(values.__submitter_relationship),
        notes: orNull(values.__submitter_notes),
      });
      await mailConfirmation(submissionId, email);
    } catch (error) {
      console.error('[venue-submit] failed:', error);
      setFailure(error instanceof Error ? error.message : String(error));
    } finally {
      setBusy(false);
    }
  };

  // The confirmation page is shown only once the backend has queued the mail.
  async function mailConfirmation(submissionId: string, email: string) {
    try {
      await sendSubmissionVerification(submissionId);
      setUnmailed(null);
      setSentTo(email);
    } catch (error) {
      console.warn('[venue-submit] Email send failed:', error);
      setUnmailed({ id: submissionId, email, reason: error instanceof Error ? error.message : String(error) });
    }
  }

  const mailAgain = async () => {
    if (!unmailed || busy) return;
    setBusy(true);
    try {
      await mailConfirmation(unmailed.id, unmailed.email);
    } finally {
      setBusy(false);
    }
  };

  if (unmailed) {
    return (
      <PublicPage>
        <Card className="mx-auto flex max-w-xl flex-col items-center gap-3 p-8 text-center">
          <h1 className="text-2xl font-bold">Submission saved, not confirmed yet</h1>
          <Alert tone="error">
            We couldn't send the confirmation e-mail to {unmailed.email}: {unmailed.reason}
          </Alert>
          <p className="text-muted-foreground">
            Moderators see a submission only once it is confirmed. Your submission is kept: send the confirmation e-mail again to go on.
          </p>
          <Button type="button" onClick={() => void mailAgain()} disabled={busy}>
            {busy ? 'Sending…' : 'Send the confirmation e-mail again'}
          </Button>
          <Link to="/venues" className="text-primary hover:underline">
            Back to directory
          </Link>
        </Card>
      </PublicPage>
    );
  }

  if (sentTo) {
    return (
      <PublicPage>
        <Card className="mx-auto flex max-w-xl flex-col items-center gap-3 p-8 text-center">
          <CheckCircle2 className="h-10 w-10 text-success" aria-hidden />
          <h1 className="text-2xl font-bold">Submission received</h1>
          <p className="text-muted-foreground">
            Thanks for contributing. We'll email {sentTo} to confirm the submission, then a moderator will review and publish it.
          </p>
          <Link to="/venues" className="text-primary hover:underline">
            Back to directory
          </Link>
        </Card>
      </PublicPage>
    );
  }

  const title = mode === 'edit' ? 'Suggest an edit' : 'Add a venue';
  const intro =
    mode === 'edit'
      ? record.isPending
        ? 'Loading venue…'
        : `Propose changes to ${venue?.name || 'this venue'}. Only the fields you change will apply.`
      : "Add a live music venue to Tourvane's community database. Touring pros around the world will see the details you contribute.";

  return (
    <PublicPage>
      <Link to={backTo} className="inline-flex items-center gap-1 text-sm text-muted-foreground hover:text-foreground">
        <ArrowLeft className="h-4 w-4" aria-hidden /> {mode === 'edit' ? 'Back to venue' : 'Back to directory'}
      </Link>
      <div className="flex flex-col gap-2">
        <h1 className="text-3xl font-bold tracking-tight">{title}</h1>
        <p className="text-muted-foreground">{intro}</p>
      </div>
      <form className="flex flex-col gap-6" onSubmit={submit} noValidate>
        <Card className="flex flex-col gap-4 p-5">
          <div>
            <h2 className="text-lg font-semibold">About you</h2>
            <p className="text-sm text-muted-foreground">{ABOUT_YOU_NOTE}</p>
          </div>
          <div className="grid gap-4 sm:grid-cols-2">
            {SUBMITTER_FIELDS.map((field) => (
              <div key={field.key} className={field.input === 'long' ? 'sm:col-span-2' : undefined}>
                <Field id={field.key} label={field.label} required={field.required}>
                  <FormInput id={field.key} input={field.input} value={values[field.key] ?? ''} placeholder={field.placeholder}
                    required={field.required} onChange={set(field.key)} />
                </Field>
              </div>
            ))}
          </div>
        </Card>
        {FORM_SECTIONS.map((section) => (
          <Card key={section.title} className="flex flex-col gap-4 p-5">
            <h2 className="text-lg font-semibold">{section.title}</h2>
            <div className="grid gap-4 sm:grid-cols-2">
              {section.keys.map((key) => {
                const form = fieldByKey(key)?.form;
                if (!form) return null;
                const input = form.input ?? 'text';
                const required = mode === 'new' && form.requiredForNew;
                return (
                  <div key={key} className={input === 'long' ? 'sm:col-span-2' : undefined}>
                    <Field id={key} label={form.label} required={required}>
                      <FormInput id={key} input={input} value={values[key] ?? ''} placeholder={form.placeholder} required={required} onChange={set(key)} />
                    </Field>
                  </div>
                );
              })}
            </div>
          </Card>
        ))}
        {failure && <Alert tone="error">{failure}</Alert>}
        <div className="flex flex-wrap justify-end gap-3">
          <Button type="button" variant="outline" onClick={() => navigate(backTo)}>
            Cancel
          </Button>
          <Button type="submit" disabled={!canSubmit(mode, values, busy)}>
            {mode === 'edit' ? 'Submit edit proposal' : 'Submit venue'}
          </Button>
        </div>
      </form>
    </PublicPage>
  );
}
