// The e-mail a new note on a budget line sends to the tour's creator.

const EMAIL = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

export interface NoteMailInput {
  recipient: string | null | undefined;
  writer: string;
  tourName: string;
  tourId: string;
  lineDescription: string;
  note: string;
  siteAddress: string;
}

/** The mail, or null when the tour's creator is not an e-mail address (older tours keep a user id there). */
export function budgetNoteMail(input: NoteMailInput): { to: string; subject: string; body: string } | null {
  const to = (input.recipient ?? '').trim();
  if (!EMAIL.test(to)) return null;
  const link = `${input.siteAddress.replace(/\/+$/, '')}/tour-budget?id=${encodeURIComponent(input.tourId)}`;
  return {
    to,
    subject: `New comment on ${input.tourName} budget`,
    body: [
      `${input.writer} added a comment to the budget for ${input.tourName}:`,
      '',
      `Budget Line: ${input.lineDescription}`,
      `Comment: "${input.note}"`,
      '',
      `View the budget at: ${link}`,
    ].join('\n'),
  };
}
