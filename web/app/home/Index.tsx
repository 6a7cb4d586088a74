import { LogOut } from 'lucide-react';
import { useEffect, useState } from 'react';
import { navigateToPage } from '../navigation/navigateToPage';
import { Button } from '../ui/button';
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from '../ui/card';
import { SpinnerScreen } from '../ui/spinner';
import { Logo } from '../ui/logo';
import { auth, type AuthUser } from '../wiring/auth';

/**
 * The home page. Until the dashboard is built it says who is signed in and nothing it cannot know;
 * a visitor without a session goes to Landing.
 */
export default function Index() {
  const [user, setUser] = useState<AuthUser | null>(null);
  const [signingOut, setSigningOut] = useState(false);

  useEffect(() => {
    let active = true;
    auth
      .me()
      .then((current) => {
        if (active) setUser(current);
      })
      .catch(() => {
        if (active) navigateToPage('Landing');
      });
    return () => {
      active = false;
    };
  }, []);

  if (!user) return <SpinnerScreen text="Loading..." />;

  const name = typeof user.full_name === 'string' && user.full_name ? user.full_name : user.email;
  return (
    <div className="flex min-h-screen items-center justify-center p-6">
      <Card className="w-full max-w-md">
        <CardHeader className="items-center text-center">
          <Logo className="mb-2 h-12 w-12" />
          <CardTitle>Welcome to Tourvane</CardTitle>
          <CardDescription>Signed in as {name}</CardDescription>
        </CardHeader>
        <CardContent className="flex justify-center">
          <Button
            variant="secondary"
            disabled={signingOut}
            onClick={() => {
              setSigningOut(true);
              void auth.logout();
            }}
          >
            <LogOut className="h-4 w-4" aria-hidden />
            Sign out
          </Button>
        </CardContent>
      </Card>
    </div>
  );
}
