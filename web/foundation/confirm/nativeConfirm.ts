import { dialog, isDesktop } from '../native/desktopShell';
import type { ConfirmQuestion } from './confirmRequest';

/**
 * Asks the desktop's native confirmation panel. Answers undefined when it cannot (not on the desktop,
 * or the dialog service failed), so the caller asks in the page instead.
 */
export async function askNatively(question: ConfirmQuestion): Promise<boolean | undefined> {
  if (!isDesktop()) return undefined;
  try {
    const answer = await dialog.confirm(question.message, {
      title: question.title,
      kind: question.destructive ? 'warning' : 'info',
      okButtonLabel: question.confirmText,
      cancelButtonLabel: question.cancelText,
    });
    return answer === true;
  } catch (error) {
    console.warn('[Confirm] Native confirmation failed, asking in the page instead:', error);
    return undefined;
  }
}
