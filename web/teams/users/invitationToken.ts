// The token of an invitation's join link: 32 characters of lower-case letters and digits drawn from
// the platform's cryptographically secure source, each character without bias.
const ALPHABET = 'abcdefghijklmnopqrstuvwxyz0123456789';
export const TOKEN_LENGTH = 32;

export function newInvitationToken(random: (bytes: Uint8Array) => Uint8Array = (bytes) => crypto.getRandomValues(bytes)): string {
  // 252 is the largest multiple of 36 below 256: bytes from it up would favour the first letters.
  const limit = 256 - (256 % ALPHABET.length);
  let token = '';
  while (token.length < TOKEN_LENGTH) {
    for (const byte of random(new Uint8Array(TOKEN_LENGTH * 2))) {
      if (byte < limit && token.length < TOKEN_LENGTH) token += ALPHABET[byte % ALPHABET.length];
    }
  }
  return token;
}

/** The join page's address for a token: the product site on the desktop, the window's own origin elsewhere. */
export function joinTeamLink(token: string, origin: string): string {
  return `${origin.replace(/\/+$/, '')}/join-team?token=${encodeURIComponent(token)}`;
}
