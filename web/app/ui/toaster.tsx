import { Toaster as SonnerToaster } from 'sonner';

/** The notification toaster every page's `toast.success/error/info/warning` draws into. */
export function Toaster() {
  return <SonnerToaster position="top-center" richColors closeButton theme="system" />;
}

export { toast } from 'sonner';
