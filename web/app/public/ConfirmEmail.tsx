// Where the sign-up confirmation link ends: the backend has confirmed the address (or says why not) in the
// address's fragment.
import { Link } from 'react-router';
import { Alert } from '../../foundation/ui/alert';
import { AuthFrame } from './AuthFrame';

/** The backend's refusal carried in the fragment, or null when the link confirmed the address. */
export function confirmationProblem(fragment: string): string | null {
  const values = new URLSearchParams(fragment.replace(/^#/, ''));
  if (!values.has('error') && !values.has('error_code')) return null;
  return values.get('error_description') || 'This confirmation link is invalid or has expired.';
}

export default function ConfirmEmail() {
  const problem = confirmationProblem(window.location.hash);
  return (
    <AuthFrame>
      <div className="flex flex-col gap-4">
        <h1 className="text-2xl font-bold">{problem ? "Couldn't confirm your e-mail" : 'E-mail confirmed'}</h1>
        {problem ? (
          <Alert tone="error">{problem}</Alert>
        ) : (
          <Alert tone="success">Your e-mail address is confirmed. You can sign in now.</Alert>
        )}
        <Link to="/landing" className="font-medium text-primary hover:underline">
          Go to sign in
        </Link>
      </div>
    </AuthFrame>
  );
}
