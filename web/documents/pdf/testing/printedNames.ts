// Names that standard PDF fonts cannot print: Polish, Greek and Japanese, for tests that read documents back.

export const PRINTED_NAMES = { polish: 'Zoë & the Łódź Lights', greek: 'Αθήνα Θέατρο', japanese: '梅田クラブクアトロ', route: 'Łódź → 東京' };

/** Text without blanks: a blank between two font runs is not always read back as one. */
export const squeezed = (text: string) => text.replace(/\s+/g, '');
