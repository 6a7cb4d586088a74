// Catches an unexpected error while a page renders and shows it in place of the page: the page's name with
// " Crashed", the error, the component stack and "Reload Page". The rest of the frame keeps working.
import { AlertTriangle, RotateCw } from 'lucide-react';
import { Component, type ErrorInfo, type ReactNode } from 'react';
import { Button } from './button';

interface Props {
  /** The page's name, as the screen shows it ("OnTheRoad"). */
  page: string;
  children: ReactNode;
}

interface State {
  error: Error | null;
  componentStack: string;
}

export class PageCrashBoundary extends Component<Props, State> {
  override state: State = { error: null, componentStack: '' };

  static getDerivedStateFromError(error: unknown): Partial<State> {
    return { error: error instanceof Error ? error : new Error(String(error)) };
  }

  override componentDidCatch(error: unknown, info: ErrorInfo) {
    console.error('[' + this.props.page + '] page crashed:', error instanceof Error ? error.message : String(error));
    this.setState({ componentStack: info.componentStack ?? '' });
  }

  override render() {
    const { error, componentStack } = this.state;
    if (!error) return this.props.children;
    return (
      <div role="alert" className="mx-auto flex max-w-3xl flex-col gap-4 p-6">
        <h1 className="flex items-center gap-2 text-2xl font-semibold text-destructive">
          <AlertTriangle className="h-6 w-6" aria-hidden />
          {this.props.page + ' Crashed'}
        </h1>
        <pre className="whitespace-pre-wrap break-words rounded-lg border border-destructive/40 bg-destructive/10 p-3 text-sm text-foreground">{error.message || String(error)}</pre>
        {componentStack ? (
          <details open className="rounded-lg border border-border bg-surface p-3 text-xs">
            <summary className="cursor-pointer font-medium">Component Stack</summary>
            <pre className="mt-2 max-h-64 overflow-auto whitespace-pre-wrap break-words text-muted-foreground">{componentStack.trim()}</pre>
          </details>
        ) : null}
        <Button className="self-start" onClick={() => window.location.reload()}>
          <RotateCw className="h-4 w-4" /> Reload Page
        </Button>
      </div>
    );
  }
}
