// The shared confirmation question: a bare message or a full request, completed with the defaults.

export interface ConfirmOptions {
  title?: string;
  message?: string;
  confirmText?: string;
  cancelText?: string;
  destructive?: boolean;
}

export type ConfirmRequest = string | ConfirmOptions;

export interface ConfirmQuestion {
  title: string;
  message: string;
  confirmText: string;
  cancelText: string;
  destructive: boolean;
}

/** Destructive styling whenever the question speaks of deleting or removing. */
export function speaksOfDeleting(message: string): boolean {
  const text = message.toLowerCase();
  return text.includes('delete') || text.includes('remove');
}

export function toConfirmQuestion(request: ConfirmRequest | undefined): ConfirmQuestion {
  const options: ConfirmOptions = typeof request === 'string' ? { message: request } : (request ?? {});
  const message = options.message || 'Are you sure?';
  return {
    title: options.title || 'Confirm',
    message,
    confirmText: options.confirmText || 'OK',
    cancelText: options.cancelText || 'Cancel',
    destructive: options.destructive ?? speaksOfDeleting(message),
  };
}
