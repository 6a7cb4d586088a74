// The members of an artist, their roles and module access, and inviting someone new.
import { Trash2 } from 'lucide-react';
import { useCallback, useEffect, useState } from 'react';
import { ALL_MODULES, type ModuleKey } from '../../backend/permissions/modules';
import { Button } from '../../foundation/ui/button';
import { Input } from '../../foundation/ui/input';
import { toast } from '../../foundation/ui/toaster';
import type { ArtistMemberView, ArtistStore } from './artistStore';
import { Check, Field, errorMessage, selectClass } from './fields';
import { DEFAULT_INVITE_MODULES, memberLabel, moduleLabel } from './moduleLabels';
import { memberRights } from './memberRights';
import { useAsk } from '../../foundation/confirm/useAsk';
import { PENDING_MEMBER_NOTE, invitationOutcome } from '../invitations/invitationTexts';

interface MemberWithAccess {
  member: ArtistMemberView;
  modules: string[];
}

const showError = (error: unknown) => toast.error('Error', { description: errorMessage(error) });

export function UsersTab({ store, artistId, ownerEmail }: { store: ArtistStore; artistId: string; ownerEmail?: string | null }) {
  const ask = useAsk();
  const [members, setMembers] = useState<MemberWithAccess[]>([]);
  const [email, setEmail] = useState('');
  const [role, setRole] = useState('viewer');
  const [inviteModules, setInviteModules] = useState<ModuleKey[]>([...DEFAULT_INVITE_MODULES]);
  const [inviting, setInviting] = useState(false);

  const load = useCallback(async () => {
    const found = await store.members.getArtistMembers(artistId);
    const withAccess: MemberWithAccess[] = [];
    for (const member of found) withAccess.push({ member, modules: await store.members.getModuleAccessForMember(member.id) });
    setMembers(withAccess);
    return found;
  }, [store, artistId]);

  useEffect(() => {
    load().catch(showError);
  }, [load]);

  async function changeRole(member: ArtistMemberView, next: string) {
    try {
      await store.members.updateArtistMemberRole(artistId, member.id, next);
      setMembers((now) => now.map((entry) => (entry.member.id === member.id ? { ...entry, member: { ...entry.member, role: next } } : entry)));
    } catch (error) {
      showError(error);
    }
  }

  async function toggleModule(entry: MemberWithAccess, module: ModuleKey, on: boolean) {
    const next = on ? [...entry.modules.filter((key) => key !== module), module] : entry.modules.filter((key) => key !== module);
    setMembers((now) => now.map((candidate) => (candidate.member.id === entry.member.id ? { ...candidate, modules: next } : candidate)));
    try {
      await store.members.setModuleAccess(entry.member.id, next as ModuleKey[]);
    } catch (error) {
      showError(error);
    }
  }

  async function remove(member: ArtistMemberView) {
    if (!(await ask({ title: 'Remove Member', message: 'Remove this member?', confirmText: 'Remove', destructive: true }))) return;
    try {
      await store.members.removeFromArtist(artistId, member.id);
      setMembers((now) => now.filter((entry) => entry.member.id !== member.id));
      toast.success('Removed', { description: 'Member removed from artist' });
    } catch (error) {
      showError(error);
    }
  }

  async function invite() {
    const typed = email.trim();
    if (!typed) return;
    setInviting(true);
    try {
      const created = await store.members.inviteToArtist(artistId, typed, role);
      // Without the new member in the answer, the modules go to the member invited by this address only.
      const target = created?.id
        ? created
        : (await store.members.getArtistMembers(artistId)).find((member) => (member.invited_email ?? '').toLowerCase() === typed.toLowerCase());
      if (target) await store.members.setModuleAccess(target.id, inviteModules);
      setEmail('');
      await load();
      toast.success('Invited', { description: invitationOutcome(typed, role, 'this artist', created?.notice ?? null) });
    } catch (error) {
      showError(error);
    } finally {
      setInviting(false);
    }
  }

  return (
    <div className="flex flex-col gap-4">
      <ul className="flex flex-col gap-3">
        {members.map(({ member, modules }) => {
          const label = memberLabel(member);
          const shownEmail = member.profile_email || member.invited_email;
          const rights = memberRights(member, modules, ownerEmail);
          return (
            <li key={member.id} className="rounded-xl border border-border bg-surface-raised p-3 text-sm" data-testid="member-row">
              <div className="flex flex-wrap items-center gap-3">
                <div className="mr-auto">
                  <p className="font-semibold">{label}</p>
                  {shownEmail && shownEmail !== label ? <p className="text-muted-foreground">{shownEmail}</p> : null}
                  {!member.user_id ? <p className="text-xs text-amber-600 dark:text-amber-400">{PENDING_MEMBER_NOTE}</p> : null}
                </div>
                {rights.editable ? (
                  <>
                    <select aria-label="Member role" className={`${selectClass} w-32`} value={member.role ?? 'viewer'} onChange={(event) => void changeRole(member, event.target.value)}>
                      <option value="admin">Admin</option>
                      <option value="editor">Editor</option>
                      <option value="viewer">Viewer</option>
                    </select>
                    <Button variant="ghost" size="icon" aria-label="Remove member" onClick={() => void remove(member)}>
                      <Trash2 className="h-4 w-4" />
                    </Button>
                  </>
                ) : (
                  <span className="rounded-full bg-primary/15 px-3 py-1 text-xs font-semibold text-primary">Owner • Full Access</span>
                )}
              </div>
              <p className="mt-2 text-xs font-semibold uppercase tracking-wide text-muted-foreground">Module Access</p>
              <div className="mt-1 flex flex-wrap gap-x-4 gap-y-1">
                {ALL_MODULES.map((module) => (
                  <Check
                    key={module}
                    label={moduleLabel(module)}
                    checked={rights.modules.includes(module)}
                    disabled={!rights.editable}
                    onChange={(on) => void toggleModule({ member, modules }, module, on)}
                  />
                ))}
              </div>
            </li>
          );
        })}
      </ul>
      <form
        className="flex flex-col gap-3 rounded-xl border border-border p-4"
        onSubmit={(event) => {
          event.preventDefault();
          void invite();
        }}
      >
        <h3 className="font-semibold">Invite User</h3>
        <div className="grid grid-cols-1 gap-3 sm:grid-cols-[1fr_10rem]">
          <Field id="invite-email" label="Email">
            <Input id="invite-email" type="email" placeholder="name@example.com" value={email} onChange={(event) => setEmail(event.target.value)} />
          </Field>
          <Field id="invite-role" label="Role">
            <select id="invite-role" className={selectClass} value={role} onChange={(event) => setRole(event.target.value)}>
              <option value="editor">Editor</option>
              <option value="viewer">Viewer</option>
            </select>
          </Field>
        </div>
        <p className="text-xs font-semibold uppercase tracking-wide text-muted-foreground">Module Access</p>
        <div className="flex flex-wrap gap-x-4 gap-y-1">
          {ALL_MODULES.map((module) => (
            <Check
              key={module}
              label={moduleLabel(module)}
              checked={inviteModules.includes(module)}
              onChange={(on) => setInviteModules((now) => (on ? [...now, module] : now.filter((key) => key !== module)))}
            />
          ))}
        </div>
        <Button type="submit" className="self-start" disabled={!email.trim() || inviting}>
          Invite
        </Button>
      </form>
    </div>
  );
}
