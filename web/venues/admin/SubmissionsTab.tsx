// The moderation queue: confirmed submissions by status, each with the fields it would change, approved or
// rejected by a super administrator.
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { FilePlus2, PencilLine } from 'lucide-react';
import { useState } from 'react';
import { useConfirm } from '../../foundation/confirm/useConfirm';
import { Button } from '../../foundation/ui/button';
import { Card } from '../../foundation/ui/card';
import { cn } from '../../foundation/ui/cn';
import { Spinner } from '../../foundation/ui/spinner';
import { toast } from '../../foundation/ui/toaster';
import { ADMIN_ALL_VENUES_KEY, PUBLIC_VENUES_KEY, adminSubmissionsKey, refreshCanonicalMatches } from '../canonicalQueries';
import { approveSubmission, listSubmissions, rejectSubmission, type VenueSubmission } from '../directoryApi';
import { submissionChanges } from '../directoryFields';
import type { CanonicalVenue } from '../venueRecord';

const STATUSES = ['pending', 'approved', 'rejected'] as const;
const messageOf = (error: unknown) => (error instanceof Error ? error.message : String(error));

export function SubmissionsTab({ venues }: { venues: CanonicalVenue[] }) {
  const [status, setStatus] = useState<string>('pending');
  const submissions = useQuery({ queryKey: adminSubmissionsKey(status), queryFn: () => listSubmissions(status), staleTime: 30_000 });
  const list = submissions.data ?? [];
  return (
    <div className="flex flex-col gap-4">
      <div className="flex gap-2" role="group" aria-label="Status">
        {STATUSES.map((value) => (
          <Button key={value} size="sm" variant={value === status ? 'primary' : 'outline'} aria-pressed={value === status} onClick={() => setStatus(value)}>
            {value}
          </Button>
        ))}
      </div>
      {submissions.isPending && <Spinner className="h-6 w-6 text-primary" label="Loading submissions" />}
      {!submissions.isPending && list.length === 0 && <p className="text-sm text-muted-foreground">No {status} submissions.</p>}
      {list.map((submission) => (
        <SubmissionCard key={submission.id} submission={submission} venue={venues.find((v) => v.id === submission.venue_id) ?? null} />
      ))}
    </div>
  );
}

function SubmissionCard({ submission, venue }: { submission: VenueSubmission; venue: CanonicalVenue | null }) {
  const queryClient = useQueryClient();
  const { confirm } = useConfirm();
  const [busy, setBusy] = useState(false);
  const isEdit = submission.kind === 'edit_proposal';
  const proposed = submission.proposed_data ?? {};
  const changes = submissionChanges(submission.kind, proposed, venue);
  const who = [submission.submitter_email, submission.submitter_name, submission.submitter_relationship].filter(Boolean).join(' · ');
  const place = isEdit
    ? `${venue?.name || 'Venue removed'}${venue?.city ? ' · ' + venue.city : ''}`
    : `${proposed.name || 'Untitled venue'}${proposed.city ? ' · ' + proposed.city : ''}`;

  const refresh = async () => {
    await Promise.all([
      queryClient.invalidateQueries({ queryKey: ['adminVenueSubmissions'] }),
      queryClient.invalidateQueries({ queryKey: PUBLIC_VENUES_KEY }),
      queryClient.invalidateQueries({ queryKey: ADMIN_ALL_VENUES_KEY }),
      refreshCanonicalMatches(queryClient),
    ]);
  };

  const decide = async (approve: boolean) => {
    const email = submission.submitter_email;
    const ok = await confirm(
      approve
        ? isEdit
          ? { title: 'Apply this edit?', message: `Apply the proposed changes from ${email} to this venue?`, confirmText: 'Apply', cancelText: 'Cancel' }
          : { title: 'Approve new venue?', message: `Publish this new venue submitted by ${email}?`, confirmText: 'Publish', cancelText: 'Cancel' }
        : { title: 'Reject submission?', message: `Reject the submission from ${email}? They won't be notified automatically.`, confirmText: 'Reject',
            cancelText: 'Cancel', destructive: true },
    );
    if (!ok) return;
    setBusy(true);
    try {
      if (approve) await approveSubmission(submission.id);
      else await rejectSubmission(submission.id);
      toast.success(approve ? 'Submission approved' : 'Submission rejected');
      await refresh();
    } catch (error) {
      toast.error((approve ? 'Approve failed: ' : 'Reject failed: ') + messageOf(error));
    } finally {
      setBusy(false);
    }
  };

  return (
    <Card className="flex flex-col gap-3 p-4" data-testid="submission-card">
      <div className="flex flex-wrap items-center gap-2 text-sm">
        <span className="inline-flex items-center gap-1 rounded-md bg-surface-raised px-2 py-0.5 font-medium">
          {isEdit ? <PencilLine className="h-4 w-4" aria-hidden /> : <FilePlus2 className="h-4 w-4" aria-hidden />}
          {isEdit ? ' Edit proposal' : ' New venue'}
        </span>
        <span className="text-muted-foreground">{(submission.created_at ?? '').slice(0, 16).replace('T', ' ')}</span>
      </div>
      <p className="font-semibold">{place}</p>
      <p className="text-sm text-muted-foreground">{who}</p>
      {submission.submitter_notes && <p className="text-sm italic">"{submission.submitter_notes}"</p>}
      {submission.review_notes && <p className="text-sm">Moderator note: {submission.review_notes}</p>}
      {changes.length === 0 ? (
        <p className="text-sm text-muted-foreground">No field changes — nothing to apply.</p>
      ) : (
        <dl className="grid gap-2 text-sm sm:grid-cols-[12rem_1fr_1fr]">
          {changes.map((change) => (
            <div key={change.key} className="contents">
              <dt className="font-medium text-muted-foreground">{change.label}</dt>
              {isEdit && <dd className={cn('break-words text-muted-foreground line-through decoration-1')}>{change.current ?? 'empty'}</dd>}
              <dd className={cn('break-words', !isEdit && 'sm:col-span-2')}>{change.proposed}</dd>
            </div>
          ))}
        </dl>
      )}
      {submission.status === 'pending' && (
        <div className="flex justify-end gap-2">
          <Button variant="outline" disabled={busy} onClick={() => void decide(false)}>
            Reject
          </Button>
          <Button disabled={busy} onClick={() => void decide(true)}>
            {isEdit ? 'Apply' : 'Publish'}
          </Button>
        </div>
      )}
    </Card>
  );
}
