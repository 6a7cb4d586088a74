import { Button } from '../foundation/ui/button';
import { Card, CardContent, CardHeader, CardTitle } from '../foundation/ui/card';

interface RecoveryScreenProps {
  online: boolean;
  /** What failed, in a sentence ("Checking your administrator rights did not answer within 20 s."), shown beneath the text. */
  problem: string | null;
  onRetry: () => void;
  onContinueOffline: () => void;
  onSignInAgain: () => void;
  onCopyDiagnostics: () => void;
}

/** Shown when the sign-in could not be confirmed; never a silent redirect. */
export function RecoveryScreen({ online, problem, onRetry, onContinueOffline, onSignInAgain, onCopyDiagnostics }: RecoveryScreenProps) {
  return (
    <div className="flex min-h-[70vh] items-center justify-center p-6">
      <Card className="w-full max-w-md">
        <CardHeader>
          <CardTitle>Can&apos;t verify your login right now</CardTitle>
        </CardHeader>
        <CardContent className="space-y-4">
          <p className="text-sm text-muted-foreground">
            {online
              ? "The app couldn't confirm your session. You're online, so this is likely a temporary blip."
              : "You're offline. If you were signed in before, try continuing offline and the app will use its local copy."}
          </p>
          {problem ? <p className="text-xs text-muted-foreground [overflow-wrap:anywhere]">{'Details: ' + problem}</p> : null}
          <div className="flex flex-wrap gap-2">
            <Button onClick={onRetry}>Retry</Button>
            <Button variant="secondary" onClick={onContinueOffline}>
              Continue offline
            </Button>
            <Button variant="outline" onClick={onSignInAgain}>
              Sign in again
            </Button>
          </div>
          <Button variant="link" onClick={onCopyDiagnostics}>
            Copy diagnostics to clipboard
          </Button>
        </CardContent>
      </Card>
    </div>
  );
}
