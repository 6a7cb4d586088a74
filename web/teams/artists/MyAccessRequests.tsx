// "My Access Requests": the user's own requests for access to artists, pending and resolved.
import { useQuery } from '@tanstack/react-query';
import { ArrowLeft } from 'lucide-react';
import { PageLink } from '../../app/layout/PageLink';
import { Button } from '../../foundation/ui/button';
import { SpinnerScreen } from '../../foundation/ui/spinner';
import { isPending } from './accessRequests';
import { useArtistStore, type ArtistStore } from './artistStore';
import { requestDay } from './requestDates';
import { StatusBadge } from './StatusBadge';
import { sameEmail } from '../../foundation/textKeys';

export default function MyAccessRequests() {
  const store = useArtistStore();
  if (!store) return <SpinnerScreen text="Loading your requests..." />;
  return <MyRequestsPage store={store} />;
}


function MyRequestsPage({ store }: { store: ArtistStore }) {
  const query = useQuery({
    queryKey: ['myAccessRequests'],
    queryFn: async () => {
      const user = await store.me();
      const requests = await store.accessRequests();
      return requests
        .filter((request) => sameEmail(request.requester_user_email, user.email))
        .sort((a, b) => String(b.created_at ?? '').localeCompare(String(a.created_at ?? '')));
    },
  });
  if (query.isPending) return <SpinnerScreen text="Loading your requests..." />;
  const requests = query.data ?? [];
  const pending = requests.filter(isPending);
  const resolved = requests.filter((request) => !isPending(request));

  return (
    <div className="mx-auto max-w-3xl px-4 py-8">
      <header className="mb-6">
        <h1 className="text-2xl font-bold">My Access Requests</h1>
        <p className="text-sm text-muted-foreground">View the status of your artist access requests</p>
      </header>
      {requests.length === 0 ? (
        <p className="rounded-2xl border border-border bg-surface p-8 text-center text-muted-foreground">You haven&apos;t made any access requests yet</p>
      ) : (
        <div className="flex flex-col gap-6">
          {pending.length > 0 ? (
            <section className="rounded-2xl border border-border bg-surface p-5">
              <h2 className="mb-3 text-lg font-semibold">Pending ({pending.length})</h2>
              <ul className="flex flex-col gap-3">
                {pending.map((request) => (
                  <li key={request.id} className="rounded-xl border border-border bg-surface-raised p-3 text-sm" data-testid="my-pending-request">
                    <p className="font-semibold">{request.artist_name}</p>
                    <p className="text-muted-foreground">
                      Requested {requestDay(request.created_at)} · {request.requested_role}
                    </p>
                    {request.message ? <p className="mt-1 italic">&ldquo;{request.message}&rdquo;</p> : null}
                  </li>
                ))}
              </ul>
            </section>
          ) : null}
          {resolved.length > 0 ? (
            <section className="rounded-2xl border border-border bg-surface p-5">
              <h2 className="mb-3 text-lg font-semibold">Resolved</h2>
              <ul className="flex flex-col gap-3">
                {resolved.map((request) => {
                  const approved = request.status === 'approved';
                  return (
                    <li key={request.id} className="flex items-center gap-3 rounded-xl border border-border bg-surface-raised p-3 text-sm" data-testid="my-resolved-request">
                      <div className="mr-auto">
                        <p className="font-semibold">{request.artist_name}</p>
                        <p className="text-muted-foreground">
                          {approved ? 'Approved' : 'Denied'} {requestDay(request.resolved_at)}
                        </p>
                      </div>
                      <StatusBadge approved={approved} label={approved ? 'Approved' : 'Denied'} />
                    </li>
                  );
                })}
              </ul>
            </section>
          ) : null}
        </div>
      )}
      <Button variant="outline" className="mt-6" asChild>
        <PageLink page="Index">
          <ArrowLeft className="h-4 w-4" /> Back to Home
        </PageLink>
      </Button>
    </div>
  );
}
