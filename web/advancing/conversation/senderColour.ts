// The colours of an inbound sender: the same address always gets the same hue, on every machine.

export interface SenderColours {
  background: string;
  border: string;
  text: string;
}

/** h = h × 31 + code over the lower-cased address, as an unsigned 32-bit integer; hue = h mod 360. */
export function senderHue(address: string): number {
  let h = 0;
  for (const character of address.toLowerCase()) {
    h = (Math.imul(h, 31) + (character.codePointAt(0) ?? 0)) >>> 0;
  }
  return h % 360;
}

export function senderColour(address: string, dark: boolean): SenderColours {
  const hue = senderHue(address);
  return dark
    ? { background: `hsl(${hue} 40% 22%)`, border: `hsl(${hue} 50% 45%)`, text: `hsl(${hue} 60% 90%)` }
    : { background: `hsl(${hue} 78% 94%)`, border: `hsl(${hue} 55% 68%)`, text: `hsl(${hue} 45% 20%)` };
}
