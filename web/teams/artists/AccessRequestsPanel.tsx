// Requests for access to the user's artists: approve (grants the requested role) or deny.
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { Button } from '../../foundation/ui/button';
import { toast } from '../../foundation/ui/toaster';
import { approveRequest, isPending, resolveRequest, visibleRequests } from './accessRequests';
import type { ArtistStore } from './artistStore';
import type { AccessRequest, CurrentUser } from './artistTypes';
import { errorMessage } from './fields';
import { requestTime } from './requestDates';
import { StatusBadge } from './StatusBadge';

export function AccessRequestsPanel({ store, user }: { store: ArtistStore; user: CurrentUser }) {
  const queryClient = useQueryClient();
  const [busyId, setBusyId] = useState<string | null>(null);
  const query = useQuery({
    queryKey: ['accessRequests', user.email],
    queryFn: async () => {
      const [requests, artists] = await Promise.all([store.accessRequests(), store.records.Artist.list()]);
      return visibleRequests(user, requests, artists, store.superAdminEmails()).sort((a, b) =>
        String(b.created_at ?? '').localeCompare(String(a.created_at ?? '')),
      );
    },
  });
  const requests = query.data ?? [];
  const pending = requests.filter(isPending);
  const resolved = requests.filter((request) => !isPending(request));

  async function resolve(request: AccessRequest, approve: boolean) {
    setBusyId(request.id);
    try {
      const email = user.email ?? '';
      if (approve) await approveRequest({ grants: store.records.ArtistUserPermission, requests: store.records.ArtistAccessRequest }, request, email);
      else await resolveRequest(store.records.ArtistAccessRequest, request, 'denied', email);
      await queryClient.invalidateQueries({ queryKey: ['accessRequests'] });
      toast.success(approve ? 'Access request approved!' : 'Request denied.');
    } catch (error) {
      toast.error('Error', { description: errorMessage(error) || 'Failed to update the request.' });
    } finally {
      setBusyId(null);
    }
  }

  if (query.isPending) return <p className="text-sm text-muted-foreground">Loading…</p>;
  if (requests.length === 0) return <p className="py-8 text-center text-muted-foreground">No access requests</p>;

  return (
    <div className="flex flex-col gap-6">
      <section className="rounded-2xl border border-border bg-surface p-5">
        <h2 className="mb-3 text-lg font-semibold">Pending Requests ({pending.length})</h2>
        <ul className="flex flex-col gap-3">
          {pending.map((request) => (
            <li key={request.id} className="rounded-xl border border-border bg-surface-raised p-4 text-sm" data-testid="pending-request">
              <div className="flex flex-wrap items-start gap-3">
                <div className="mr-auto">
                  <p className="font-semibold">
                    {request.requester_user_name || request.requester_user_email}{' '}
                    <span className="font-normal text-muted-foreground">{request.requester_user_email}</span>
                  </p>
                  <p className="text-muted-foreground">{requestTime(request.created_at)}</p>
                  <p>
                    Artist: <span className="font-medium">{request.artist_name}</span> · Role: <span className="font-medium">{request.requested_role}</span>
                  </p>
                </div>
                <Button size="sm" disabled={busyId === request.id} onClick={() => void resolve(request, true)}>
                  Approve
                </Button>
                <Button size="sm" variant="outline" disabled={busyId === request.id} onClick={() => void resolve(request, false)}>
                  Deny
                </Button>
              </div>
              {request.message ? (
                <p className="mt-2">
                  <span className="font-medium">Message:</span> {request.message}
                </p>
              ) : null}
            </li>
          ))}
        </ul>
      </section>
      {resolved.length > 0 ? (
        <section className="rounded-2xl border border-border bg-surface p-5">
          <h2 className="mb-3 text-lg font-semibold">Resolved Requests</h2>
          <ul className="flex flex-col gap-2">
            {resolved.map((request) => (
              <li key={request.id} className="flex items-center gap-3 text-sm" data-testid="resolved-request">
                <span className="font-medium">{request.requester_user_name || request.requester_user_email}</span>
                <span className="mr-auto text-muted-foreground">{request.artist_name}</span>
                <StatusBadge approved={request.status === 'approved'} label={String(request.status ?? '')} />
              </li>
            ))}
          </ul>
        </section>
      ) : null}
    </div>
  );
}
