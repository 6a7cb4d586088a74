import { Eye, EyeOff, Loader2 } from 'lucide-react';
import { useEffect, useRef, useState, type FormEvent } from 'react';
import { useLocation } from 'react-router';
import { navigateToPage, navigateToPath } from '../navigation/navigateToPage';
import { RETURN_TO_KEY, safeReturnPath } from '../navigation/returnPath';
import { Alert } from '../../foundation/ui/alert';
import { Button } from '../../foundation/ui/button';
import { auth } from '../wiring/auth';
import { AuthFrame } from './AuthFrame';
import { FormField, MASKED_PLACEHOLDER } from './FormField';
import {
  BACK_TO_SIGNIN_MS,
  SIGNED_IN_REDIRECT_MS,
  submitLanding,
  type LandingFields,
  type LandingMode,
} from './landingSubmit';
import { useOnlineStatus } from './useOnlineStatus';

const EMPTY_FIELDS: LandingFields = { email: '', password: '', confirmation: '', fullName: '' };

const HEADINGS: Record<LandingMode, { title: string; lead: string; submit: string }> = {
  signin: { title: 'Welcome back', lead: 'Sign in to your tours.', submit: 'Sign In' },
  signup: { title: 'Create your account', lead: 'Start planning your next tour.', submit: 'Create Account' },
  forgot: { title: 'Reset your password', lead: "We'll e-mail you a link to set a new one.", submit: 'Send Reset Link' },
};

function continueAfterSignIn(returnTo: string | null): void {
  if (returnTo) navigateToPath(returnTo);
  else navigateToPage('Index');
}

export default function Landing() {
  const [checking, setChecking] = useState(true);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');
  const [success, setSuccess] = useState('');
  const [showPassword, setShowPassword] = useState(false);
  const [mode, setMode] = useState<LandingMode>('signin');
  const [fields, setFields] = useState<LandingFields>(EMPTY_FIELDS);
  const online = useOnlineStatus();
  const timers = useRef<ReturnType<typeof setTimeout>[]>([]);

  const query = new URLSearchParams(useLocation().search);
  const again = query.get('again') === '1';
  // A page that sent the visitor here to sign in (an invitation link) is where they continue; else home.
  const returnTo = safeReturnPath(query.get(RETURN_TO_KEY));

  useEffect(() => {
    let active = true;
    // Asked to sign in again (the device holds the user, the backend session is gone): stay for the form.
    (again ? Promise.resolve(false) : auth.isAuthenticated())
      .then((signedIn) => {
        if (!active) return;
        if (signedIn) continueAfterSignIn(returnTo);
        else setChecking(false);
      })
      .catch((reason) => {
        console.error('[Landing] Auth check error:', reason);
        if (active) setChecking(false);
      });
    const pending = timers.current;
    return () => {
      active = false;
      pending.forEach(clearTimeout);
    };
  }, [again, returnTo]);

  const switchMode = (next: LandingMode) => {
    setMode(next);
    setError('');
    setSuccess('');
  };

  const setField = (name: keyof LandingFields) => (value: string) => setFields((current) => ({ ...current, [name]: value }));

  const onSubmit = async (event: FormEvent) => {
    event.preventDefault();
    setError('');
    setSuccess('');
    setBusy(true);
    const outcome = await submitLanding(mode, fields, online, auth);
    setBusy(false);
    if (outcome.kind === 'error') {
      setError(outcome.message);
      return;
    }
    setSuccess(outcome.message);
    if (outcome.kind === 'signedIn') {
      // Home inside the router: a fresh page load would drop a session whose tokens live only in memory
      // (a browser keeps them nowhere else), and nothing written afterwards could be sent.
      timers.current.push(setTimeout(() => continueAfterSignIn(returnTo), SIGNED_IN_REDIRECT_MS));
    } else if (outcome.kind === 'signedUp') {
      // The form stays as it is, emptied, under its message: the next step is the e-mail's link.
      setFields(EMPTY_FIELDS);
    } else {
      timers.current.push(
        setTimeout(() => {
          setMode('signin');
          setError('');
          setSuccess('');
          setFields((current) => ({ ...current, email: '' }));
        }, BACK_TO_SIGNIN_MS),
      );
    }
  };

  if (checking) return <div className="min-h-screen bg-background" />;

  const heading = HEADINGS[mode];
  return (
    <AuthFrame>
      <div className="mb-6">
        <h2 className="text-2xl font-semibold tracking-tight">{heading.title}</h2>
        <p className="mt-1 text-sm text-muted-foreground">{heading.lead}</p>
      </div>

      <form className="flex flex-col gap-4" onSubmit={onSubmit} noValidate>
        {mode === 'signup' && (
          <FormField
            id="landing-full-name"
            label="Full name"
            autoComplete="name"
            placeholder="Alex Morgan"
            value={fields.fullName}
            onValue={setField('fullName')}
            disabled={busy}
          />
        )}
        <FormField
          id="landing-email"
          label="Email"
          type="email"
          autoComplete="email"
          placeholder="you@example.com"
          value={fields.email}
          onValue={setField('email')}
          disabled={busy}
          required
        />
        {mode !== 'forgot' && (
          <FormField
            id="landing-password"
            label="Password"
            labelAside={
              mode === 'signin' && (
                <button type="button" className="text-sm text-primary hover:underline" onClick={() => switchMode('forgot')}>
                  Forgot password?
                </button>
              )
            }
            inputAside={
              <button
                type="button"
                className="absolute inset-y-0 right-0 flex w-10 items-center justify-center text-muted-foreground hover:text-foreground"
                aria-label={showPassword ? 'Hide password' : 'Show password'}
                onClick={() => setShowPassword((shown) => !shown)}
              >
                {showPassword ? <EyeOff className="h-4 w-4" /> : <Eye className="h-4 w-4" />}
              </button>
            }
            type={showPassword ? 'text' : 'password'}
            autoComplete={mode === 'signup' ? 'new-password' : 'current-password'}
            placeholder={MASKED_PLACEHOLDER}
            value={fields.password}
            onValue={setField('password')}
            disabled={busy}
            required
          />
        )}
        {mode === 'signup' && (
          <FormField
            id="landing-confirmation"
            label="Confirm password"
            type={showPassword ? 'text' : 'password'}
            autoComplete="new-password"
            placeholder={MASKED_PLACEHOLDER}
            value={fields.confirmation}
            onValue={setField('confirmation')}
            disabled={busy}
            required
          />
        )}

        {error && <Alert tone="error">{error}</Alert>}
        {success && <Alert tone="success">{success}</Alert>}

        <Button type="submit" size="lg" disabled={busy} className="mt-1 w-full">
          {busy && <Loader2 className="h-4 w-4 animate-spin" aria-hidden />}
          {heading.submit}
        </Button>
      </form>

      <div className="mt-6 text-center text-sm text-muted-foreground">
        {mode === 'signin' && (
          <>
            Don't have an account?{' '}
            <button type="button" className="font-medium text-primary hover:underline" onClick={() => switchMode('signup')}>
              Sign up
            </button>
          </>
        )}
        {mode === 'signup' && (
          <>
            Already have an account?{' '}
            <button type="button" className="font-medium text-primary hover:underline" onClick={() => switchMode('signin')}>
              Sign in
            </button>
          </>
        )}
        {mode === 'forgot' && (
          <button type="button" className="font-medium text-primary hover:underline" onClick={() => switchMode('signin')}>
            ← Back to sign in
          </button>
        )}
      </div>
    </AuthFrame>
  );
}
