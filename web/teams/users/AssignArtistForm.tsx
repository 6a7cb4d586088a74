// Granting a user an artist by e-mail; the server keeps the user's derived lists from the grants.
import { useState } from 'react';
import { Button } from '../../foundation/ui/button';
import { Label } from '../../foundation/ui/label';
import { appClient } from '../../app/wiring/appClient';
import { displayName, type PageUser } from '../currentUser';
import { NativeSelect } from '../pageParts';
import { siteAddress } from '../../foundation/siteAddress';
import { assignmentMail } from './inviteMail';
import { DEFAULT_MODULES } from './modules';
import { ModuleChecks } from './ModuleChecks';
import type { ArtistRow, Grant, ListedUser } from './userListing';

export function AssignArtistForm({ user, artists, existingPermissions, onAssign, assigner }: {
  user: ListedUser; artists: ArtistRow[]; existingPermissions: Grant[]; onAssign: () => Promise<void>; lightMode?: boolean; assigner: PageUser;
}) {
  const offered = artists.filter((a) => !existingPermissions.some((g) => g.artist_id === a.id || g.artist_name === a.name));
  const [artistId, setArtistId] = useState('');
  const [level, setLevel] = useState('viewer');
  const [modules, setModules] = useState<string[]>([...DEFAULT_MODULES]);
  const [busy, setBusy] = useState(false);

  const assign = async () => {
    const artist = offered.find((a) => a.id === artistId);
    if (!artist || !user.email) return;
    setBusy(true);
    try {
      await appClient.entities.ArtistUserPermission.create({
        user_email: user.email, user_name: displayName(user), artist_id: artist.id, artist_name: artist.name ?? null,
        permission_level: level, allowed_modules: modules.length ? modules : [...DEFAULT_MODULES], assigned_by_email: assigner.email ?? null,
      });
      await onAssign();
      const mail = assignmentMail({
        userName: user.full_name ?? null, userEmail: user.email, assigner: displayName(assigner), level, artist: artist.name ?? '', site: siteAddress(),
      });
      await appClient.integrations.Core.SendEmail({ to: user.email, ...mail })
        .catch((error: unknown) => console.warn('Failed to send notification email:', error));
      setArtistId('');
      setLevel('viewer');
      setModules([...DEFAULT_MODULES]);
    } catch (error) {
      console.error('[AssignArtistForm] Assigning failed:', error);
    } finally {
      setBusy(false);
    }
  };

  return (
    <div className="flex flex-col gap-4">
      <div className="flex flex-col gap-1.5">
        <Label htmlFor="assign-artist">Artist</Label>
        {offered.length === 0 ? <p className="text-sm text-muted-foreground">All artists already assigned</p> : (
          <NativeSelect id="assign-artist" value={artistId} onChange={(e) => setArtistId(e.target.value)}>
            <option value="">Select artist...</option>
            {offered.map((a) => <option key={a.id} value={a.id}>{a.name}</option>)}
          </NativeSelect>
        )}
      </div>
      <div className="flex flex-col gap-1.5">
        <Label htmlFor="assign-level">Permission Level</Label>
        <NativeSelect id="assign-level" value={level} onChange={(e) => setLevel(e.target.value)}>
          <option value="viewer">Viewer</option>
          <option value="editor">Editor</option>
        </NativeSelect>
      </div>
      <div className="flex flex-col gap-1.5">
        <Label>Allowed Modules</Label>
        <ModuleChecks idPrefix="assign-module" selected={modules} onChange={setModules} />
      </div>
      <Button disabled={!artistId || busy} onClick={() => void assign()}>Assign</Button>
    </div>
  );
}
