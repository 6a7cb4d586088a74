import { Toaster as SonnerToaster } from 'sonner';

/**
 * The notification toaster every page's `toast.success/error/info/warning` draws into. Outcome texts
 * given line by line (a send's "Errors:" list, a copy's debug list) keep their line breaks.
 */
export function Toaster() {
  return (
    <SonnerToaster
      position="top-center"
      richColors
      closeButton
      theme="system"
      toastOptions={{ classNames: { title: 'whitespace-pre-line', description: 'whitespace-pre-line' } }}
    />
  );
}

export { toast } from 'sonner';
