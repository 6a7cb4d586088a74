// Inviting someone to an artist: an invitation with a join token; a user who already has a profile is
// told in the app (the backend writes their notification), anyone else by mail with the join link.
import { useState, type FormEvent } from 'react';
import { Button } from '../../foundation/ui/button';
import { Dialog, DialogContent, DialogHeader, DialogTitle } from '../../foundation/ui/dialog';
import { Input } from '../../foundation/ui/input';
import { Label } from '../../foundation/ui/label';
import { appClient } from '../../app/wiring/appClient';
import { displayName, type PageUser } from '../currentUser';
import { NativeSelect } from '../pageParts';
import { siteAddress } from '../../foundation/siteAddress';
import { joinTeamLink, newInvitationToken } from './invitationToken';
import { invitationMailHtml, invitationMailSubject, invitationNotice } from './inviteMail';
import { DEFAULT_MODULES } from './modules';
import { ModuleChecks } from './ModuleChecks';
import type { ArtistRow } from './userListing';
import { sameEmail } from '../../foundation/textKeys';

export interface TeamRow {
  id: string;
  name?: string | null;
}


export function InviteTeamMemberDialog({ team, currentUser, artists, open, onOpenChange, onInvited }: {
  team: TeamRow; currentUser: PageUser; lightMode?: boolean; artists: ArtistRow[]; open: boolean;
  onOpenChange: (open: boolean) => void; onInvited: () => Promise<void>;
}) {
  const blank = { email: '', artistId: '', role: 'editor', modules: [...DEFAULT_MODULES] };
  const [form, setForm] = useState(blank);
  const [busy, setBusy] = useState(false);

  const send = async (event: FormEvent) => {
    event.preventDefault();
    const artist = artists.find((a) => a.id === form.artistId);
    if (!form.email.trim() || !artist) return;
    setBusy(true);
    try {
      const email = form.email.trim();
      const inviter = displayName(currentUser);
      const text = { inviter, artist: artist.name ?? '', role: form.role, modules: form.modules };
      const token = newInvitationToken();
      const profiles = await appClient.entities.User.filter({ email }, { fresh: true });
      const known = profiles.find((p) => sameEmail(p.email, email));
      await appClient.entities.TeamInvite.create({
        team_id: team.id, invited_email: email, invited_role: form.role, invited_by_user_id: currentUser.id, invited_by_name: inviter,
        token, status: 'pending', artist_id: artist.id, artist_name: artist.name ?? null, allowed_modules: form.modules,
      });
      if (known) {
        // The backend tells the invited user with a notification; the support page carries the message.
        const notice = invitationNotice(text);
        await appClient.entities.Message.create({
          sender_email: currentUser.email ?? '', sender_name: inviter, recipient_email: email, ...notice.message, status: 'unread',
        });
      } else {
        const link = joinTeamLink(token, siteAddress());
        await appClient.integrations.Core.SendEmail({ to: email, subject: invitationMailSubject(team.name || 'Team'), html: invitationMailHtml(text, link) });
      }
      await onInvited();
      setForm(blank);
      onOpenChange(false);
    } catch (error) {
      console.error('[InviteTeamMemberDialog] Sending the invitation failed:', error);
    } finally {
      setBusy(false);
    }
  };

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent>
        <DialogHeader><DialogTitle>Invite Team Member</DialogTitle></DialogHeader>
        <form className="flex flex-col gap-4" onSubmit={(event) => void send(event)}>
          <div className="flex flex-col gap-1.5">
            <Label htmlFor="invite-email">Email</Label>
            <Input id="invite-email" type="email" required value={form.email} onChange={(e) => setForm({ ...form, email: e.target.value })} />
          </div>
          <div className="flex flex-col gap-1.5">
            <Label htmlFor="invite-artist">Artist</Label>
            <NativeSelect id="invite-artist" required value={form.artistId} onChange={(e) => setForm({ ...form, artistId: e.target.value })}>
              <option value="">Select artist...</option>
              {artists.map((a) => <option key={a.id} value={a.id}>{a.name}</option>)}
            </NativeSelect>
          </div>
          <div className="flex flex-col gap-1.5">
            <Label htmlFor="invite-role">Role</Label>
            <NativeSelect id="invite-role" value={form.role} onChange={(e) => setForm({ ...form, role: e.target.value })}>
              <option value="editor">Editor</option>
              <option value="viewer">Viewer</option>
            </NativeSelect>
          </div>
          <div className="flex flex-col gap-1.5">
            <Label>Modules</Label>
            <ModuleChecks idPrefix="invite-module" selected={form.modules} onChange={(modules) => setForm({ ...form, modules })} />
          </div>
          <Button type="submit" disabled={busy || !form.email.trim() || !form.artistId}>Send Invitation</Button>
        </form>
      </DialogContent>
    </Dialog>
  );
}
