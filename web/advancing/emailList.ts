// Recipient fields hold addresses separated by commas; sending takes the valid ones and names the rest.

export interface EmailList {
  valid: string[];
  invalid: string[];
}

const ADDRESS = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

/** One "@" with text on both sides, a "." in the domain and no whitespace, compared lower-cased. */
export function isValidEmail(part: string): boolean {
  const lower = part.toLowerCase();
  if (!ADDRESS.test(lower)) return false;
  const [local, domain] = lower.split('@');
  return local.trim() !== '' && domain.trim() !== '' && !domain.startsWith('.') && !domain.endsWith('.');
}

/** Splits at commas, trims, drops empty parts and sorts the rest into valid and invalid addresses. */
export function parseEmailList(text: string | null | undefined): EmailList {
  const parts = (text ?? '').split(',').map((part) => part.trim()).filter((part) => part !== '');
  return { valid: parts.filter(isValidEmail), invalid: parts.filter((part) => !isValidEmail(part)) };
}

/** Whether a recipient field's text holds at least one valid address (what sending needs). */
export function hasValidRecipient(text: string | null | undefined): boolean {
  return parseEmailList(text).valid.length > 0;
}

/** The refusal for a To field without any valid address. */
export function noValidRecipientsText(list: EmailList): string {
  if (list.invalid.length === 0) return 'No email addresses found';
  return 'No valid email addresses found. Invalid: ' + list.invalid.join(', ');
}

/** The send confirmation: the counts, and the invalid parts that will be skipped. */
export function sendConfirmationText(to: EmailList, cc: EmailList): string {
  let text = 'Send advance forms to ' + to.valid.length + ' recipient(s)?';
  if (cc.valid.length > 0) text += '\n\nCC: ' + cc.valid.length + ' recipient(s)';
  if (to.invalid.length > 0 || cc.invalid.length > 0) {
    text += '\n\n⚠️ Invalid emails will be skipped:';
    if (to.invalid.length > 0) text += '\nTO: ' + to.invalid.join(', ');
    if (cc.invalid.length > 0) text += '\nCC: ' + cc.invalid.join(', ');
  }
  return text;
}
