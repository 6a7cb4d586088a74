// The number WhatsApp's click-to-chat address wants: digits only, with the country code in front.

/** Digits with the country code; null for an empty number. */
export function toWhatsAppNumber(phone: string | null | undefined, defaultCountryCode = '44'): string | null {
  let number = (phone ?? '').replace(/[^\d+]/g, '');
  if (!number) return null;
  if (number.startsWith('00')) number = '+' + number.slice(2);
  if (number.startsWith('+')) number = number.slice(1);
  else if (number.startsWith('0')) number = defaultCountryCode + number.slice(1);
  else number = defaultCountryCode + number;
  number = number.replace(/\D/g, '');
  return number || null;
}

export const whatsAppAddress = (number: string) => 'https://wa.me/' + number;
