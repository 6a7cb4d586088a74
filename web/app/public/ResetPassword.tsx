import { Loader2 } from 'lucide-react';
import { useEffect, useState, type FormEvent } from 'react';
import { useNavigate } from 'react-router';
import { Alert } from '../../foundation/ui/alert';
import { Button } from '../../foundation/ui/button';
import { auth } from '../wiring/auth';
import { AuthFrame } from './AuthFrame';
import { FormField, MASKED_PLACEHOLDER } from './FormField';
import { newPasswordProblem } from './passwordRules';

const INVALID_LINK = 'Invalid or expired reset link. Please request a new password reset.';
const BACK_TO_LANDING_MS = 3000;

export default function ResetPassword() {
  const navigate = useNavigate();
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');
  const [done, setDone] = useState(false);
  const [password, setPassword] = useState('');
  const [confirmation, setConfirmation] = useState('');
  const [invalidLink, setInvalidLink] = useState(false);
  // A reset link opened in another browser than the one that asked for it: its account is named and the
  // password set with the link's own session, without signing this browser in.
  const [heldAccount, setHeldAccount] = useState<{ email: string | null } | null>(null);

  useEffect(() => {
    let active = true;
    auth
      .getCurrentSession()
      .then((answer) => {
        if (!active || answer.data?.session) return;
        const held = auth.heldRecoveryAccount();
        if (held) {
          setHeldAccount(held);
          return;
        }
        setInvalidLink(true);
        setError(INVALID_LINK);
      })
      .catch(() => {
        if (!active) return;
        setInvalidLink(true);
        setError(INVALID_LINK);
      });
    return () => {
      active = false;
    };
  }, []);

  useEffect(() => {
    if (!done) return;
    const timer = setTimeout(() => navigate('/landing'), BACK_TO_LANDING_MS);
    return () => clearTimeout(timer);
  }, [done, navigate]);

  const onSubmit = async (event: FormEvent) => {
    event.preventDefault();
    setError('');
    const problem = newPasswordProblem(password, confirmation);
    if (problem) {
      setError(problem);
      return;
    }
    setBusy(true);
    try {
      const answer = heldAccount ? await auth.updatePasswordThroughHeldLink(password) : await auth.updatePassword(password);
      if (answer.error) throw new Error(answer.error.message || '');
      setDone(true);
    } catch (failure) {
      setError((failure instanceof Error && failure.message) || 'Failed to update password. Please try again.');
    } finally {
      setBusy(false);
    }
  };

  const disabled = busy || invalidLink;
  return (
    <AuthFrame>
      <div className="mb-6">
        <h2 className="text-2xl font-semibold tracking-tight">Set a new password</h2>
        <p className="mt-1 text-sm text-muted-foreground">Choose a password of at least 6 characters.</p>
        {heldAccount && (
          <p className="mt-2 text-sm" data-testid="reset-account">
            {heldAccount.email ? <>This link resets the password of <strong>{heldAccount.email}</strong>.</> : 'This link resets the password of the account it was sent to.'}{' '}
            You will sign in with the new password afterwards.
          </p>
        )}
      </div>
      {done ? (
        <Alert tone="success">Password updated successfully! Redirecting to sign in...</Alert>
      ) : (
        <form className="flex flex-col gap-4" onSubmit={onSubmit} noValidate>
          <FormField
            id="reset-password"
            label="New password"
            type="password"
            autoComplete="new-password"
            placeholder={MASKED_PLACEHOLDER}
            value={password}
            onValue={setPassword}
            disabled={disabled}
          />
          <FormField
            id="reset-confirmation"
            label="Confirm new password"
            type="password"
            autoComplete="new-password"
            placeholder={MASKED_PLACEHOLDER}
            value={confirmation}
            onValue={setConfirmation}
            disabled={disabled}
          />
          {error && <Alert tone="error">{error}</Alert>}
          <Button type="submit" size="lg" className="w-full" disabled={disabled}>
            {busy && <Loader2 className="h-4 w-4 animate-spin" aria-hidden />}
            Update Password
          </Button>
        </form>
      )}
      {error && !done && (
        <Button variant="link" className="mt-4 self-center" onClick={() => navigate('/landing')}>
          Back to Sign In
        </Button>
      )}
    </AuthFrame>
  );
}
