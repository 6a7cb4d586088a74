import { X } from 'lucide-react';
import { cn } from '../../foundation/ui/cn';
import { useToast } from './useToast';

/**
 * Draws the open toasts of the small store beside the page toaster: at the top on narrow windows, at the
 * bottom right (at most 420 px wide) on wider ones. Texts keep their line breaks.
 */
export function ToastViewport() {
  const { toasts, dismiss } = useToast();
  const open = toasts.filter((item) => item.open);
  if (open.length === 0) return null;
  return (
    <ol
      aria-label="Notifications"
      data-toast-viewport=""
      className="pointer-events-none fixed top-0 z-[100] flex max-h-screen w-full flex-col gap-2 p-4 sm:top-auto sm:right-0 sm:bottom-0 sm:max-w-[420px] sm:flex-col-reverse"
    >
      {open.map((item) => (
        <li
          key={item.id}
          role="status"
          data-store-toast=""
          data-type={item.variant === 'destructive' ? 'error' : 'default'}
          className={cn(
            'pointer-events-auto relative flex w-full items-start gap-3 rounded-xl border p-4 pr-10 shadow-lg',
            item.variant === 'destructive'
              ? 'border-destructive bg-destructive text-destructive-foreground'
              : 'border-border bg-surface text-foreground',
          )}
        >
          <div className="grid gap-1">
            {item.title != null && (
              <div data-title="" className="text-sm font-semibold whitespace-pre-line">
                {item.title}
              </div>
            )}
            {item.description != null && <div className="text-sm whitespace-pre-line opacity-90">{item.description}</div>}
          </div>
          {item.action != null && <div className="ml-auto">{item.action}</div>}
          <button
            type="button"
            aria-label="Close"
            onClick={() => dismiss(item.id)}
            className="absolute top-2 right-2 rounded-md p-1 opacity-70 hover:opacity-100"
          >
            <X className="h-4 w-4" />
          </button>
        </li>
      ))}
    </ol>
  );
}
