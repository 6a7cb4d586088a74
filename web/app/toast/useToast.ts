import { useSyncExternalStore } from 'react';
import { currentToasts, dismiss, subscribeToasts, toast, type ToastRecord } from './toastStore';

/** The shared toast list with the functions that change it; every mounted user sees the same list. */
export function useToast(): { toasts: ToastRecord[]; toast: typeof toast; dismiss: typeof dismiss } {
  const toasts = useSyncExternalStore(subscribeToasts, currentToasts, currentToasts);
  return { toasts, toast, dismiss };
}
