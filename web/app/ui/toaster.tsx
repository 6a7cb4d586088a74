import { Toaster as SonnerToaster } from 'sonner';

/**
 * The app's one toaster: pages' `toast.success/error/info/warning` and the small store's toasts
 * (web/app/toast) are all drawn here.
 */
export function Toaster() {
  return <SonnerToaster position="top-center" richColors closeButton theme="system" />;
}

export { toast } from 'sonner';
