// The mailed confirmation link's page: confirms the submission once.
import { CheckCircle2, XCircle } from 'lucide-react';
import { useEffect, useState } from 'react';
import { Link, useSearchParams } from 'react-router';
import { Card } from '../../foundation/ui/card';
import { Spinner } from '../../foundation/ui/spinner';
import { verifySubmission } from '../directoryApi';
import { PublicPage } from './PublicFrame';

type State =
  | { step: 'working' }
  | { step: 'confirmed'; kind: string; venueId: string | null }
  | { step: 'failed'; message: string };

/** The failure's text: the invalid-link text for "not_found", else the message, else a general text. */
export function verifyFailureText(message: string | null | undefined): string {
  if (message?.includes('not_found')) return 'This link is invalid or expired. If you already confirmed, you can ignore this.';
  return message || 'Verification failed.';
}

export default function PublicVenueVerify() {
  const [params] = useSearchParams();
  const token = params.get('token');
  const [state, setState] = useState<State>(token ? { step: 'working' } : { step: 'failed', message: 'Missing verification token.' });

  useEffect(() => {
    if (!token) return;
    let active = true;
    verifySubmission(token)
      .then((answer) => active && setState({ step: 'confirmed', kind: answer.kind, venueId: answer.venue_id }))
      .catch((error: unknown) => {
        console.error('[venue-verify] failed:', error);
        if (active) setState({ step: 'failed', message: verifyFailureText(error instanceof Error ? error.message : null) });
      });
    return () => {
      active = false;
    };
  }, [token]);

  return (
    <PublicPage>
      <Card className="mx-auto flex w-full max-w-xl flex-col items-center gap-3 p-8 text-center">
        {state.step === 'working' && (
          <>
            <Spinner className="h-8 w-8 text-primary" label="Confirming your submission…" />
            <p className="text-muted-foreground">Confirming your submission…</p>
          </>
        )}
        {state.step === 'confirmed' && (
          <>
            <CheckCircle2 className="h-10 w-10 text-success" aria-hidden />
            <h1 className="text-2xl font-bold">Thanks — you're confirmed</h1>
            <p className="text-muted-foreground">
              Your submission is now in the moderator queue. Once it's approved, {state.kind === 'edit_proposal' ? 'your edits' : 'the new venue'} will
              appear in the public directory.
            </p>
            <p className="text-sm text-muted-foreground">We'll only email you again if the moderator has a question.</p>
            <div className="flex gap-4">
              <Link to="/venues" className="text-primary hover:underline">
                Browse the directory
              </Link>
              {state.venueId && (
                <Link to={`/venues/${encodeURIComponent(state.venueId)}`} className="text-primary hover:underline">
                  View venue
                </Link>
              )}
            </div>
          </>
        )}
        {state.step === 'failed' && (
          <>
            <XCircle className="h-10 w-10 text-destructive" aria-hidden />
            <h1 className="text-2xl font-bold">Couldn't confirm</h1>
            <p className="text-muted-foreground">{state.message}</p>
            <div className="flex gap-4">
              <Link to="/venues" className="text-primary hover:underline">
                Back to the directory
              </Link>
              <Link to="/venues/submit" className="text-primary hover:underline">
                Submit again
              </Link>
            </div>
          </>
        )}
      </Card>
    </PublicPage>
  );
}
