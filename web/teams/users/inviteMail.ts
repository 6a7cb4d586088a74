// The texts written when someone is invited or assigned an artist. Names typed by users go into the
// invitation's HTML escaped, so a name cannot carry markup or a link of its own into the mail.
export function escapeHtml(text: string): string {
  return text.replace(/[&<>"']/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' })[c] as string);
}

export interface InvitationText {
  inviter: string;
  artist: string;
  role: string;
  modules: readonly string[];
}

export function invitationMailSubject(teamName: string): string {
  return `Join ${teamName} on Tourvane`;
}

export function invitationMailHtml({ inviter, artist, role, modules }: InvitationText, link: string): string {
  const safeLink = escapeHtml(link);
  return [
    '<h2>Artist Access Invitation</h2>',
    `<p>${escapeHtml(inviter)} has invited you to access <strong>${escapeHtml(artist)}</strong> as <strong>${escapeHtml(role)}</strong> on Tourvane.</p>`,
    `<p><strong>Modules:</strong> ${escapeHtml(modules.join(', '))}</p>`,
    '<p>Click below to register and accept your invitation:</p>',
    `<p><a href="${safeLink}" style="background:#7C3AED;color:#ffffff;padding:12px 24px;text-decoration:none;border-radius:6px;display:inline-block">Accept Invitation</a></p>`,
    `<p>Or copy this link: ${safeLink}</p>`,
  ].join('\n');
}

/** The support-page message for an address that already has a profile (the backend adds the notification). */
export function invitationNotice({ inviter, artist, role, modules }: InvitationText) {
  return {
    message: {
      subject: `New artist access: ${artist}`,
      body: `${inviter} has invited you to access ${artist} as ${role}.\n\nModules: ${modules.join(', ')}\n\nAccept this invitation to start working with ${artist}.`,
    },
  };
}

export function assignmentMail(options: { userName: string | null; userEmail: string; assigner: string; level: string; artist: string; site: string }) {
  const hello = options.userName?.trim() || options.userEmail.split('@')[0];
  return {
    subject: `You've been added to ${options.artist}`,
    body: [
      `Hi ${hello},`, '', `${options.assigner} has given you ${options.level} access to ${options.artist} on Tourvane.`, '',
      `You can now view and work with ${options.artist}'s tours.`, '', `Log in to get started: ${options.site}`, '', 'Best regards,', 'Tourvane Team',
    ].join('\n'),
  };
}
