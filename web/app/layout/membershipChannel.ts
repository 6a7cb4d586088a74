// The realtime channel that tells pages about membership rows of the signed-in user.
import { USER_CACHE_KEY, forget } from './frameSession';
import { invitationFor, ownMembershipChange, type MembershipChange } from './frameIdentity';
import type { RealtimeChangePayload, RealtimeClientLike } from './frameTypes';

export const MEMBERSHIP_CHANNEL = 'artist_members_realtime';
export const ARTIST_MEMBERSHIP_CHANGED_EVENT = 'artistMembershipChanged';

function announce(change: MembershipChange): void {
  forget(USER_CACHE_KEY);
  window.dispatchEvent(new CustomEvent<MembershipChange>(ARTIST_MEMBERSHIP_CHANGED_EVENT, { detail: change }));
}

/**
 * Opens the channel for one user and answers the function that removes it; answers null (and opens
 * nothing) while the network is unreachable. `claimInvitations` runs when an invitation to the user's
 * e-mail arrives (an artist's or a tour's), so that an open app joins without a reload.
 */
export function subscribeMembershipChanges(
  client: RealtimeClientLike,
  user: { id: string; email?: string | null },
  online: boolean,
  claimInvitations: () => void = () => undefined,
): (() => void) | null {
  if (!online) {
    console.info('[Layout] Skipping realtime subscribe — offline');
    return null;
  }
  const channel = client
    .channel(MEMBERSHIP_CHANNEL)
    .on('postgres_changes', { event: '*', schema: 'public', table: 'artist_members', filter: `user_id=eq.${user.id}` }, (payload: RealtimeChangePayload) =>
      announce(ownMembershipChange(payload, user.id)),
    )
    .on('postgres_changes', { event: 'INSERT', schema: 'public', table: 'artist_members' }, (payload: RealtimeChangePayload) => {
      const change = invitationFor(payload, user);
      if (!change) return;
      announce(change);
      claimInvitations();
    })
    .on('postgres_changes', { event: 'INSERT', schema: 'public', table: 'tour_members' }, (payload: RealtimeChangePayload) => {
      if (invitationFor(payload, user)) claimInvitations();
    });
  channel.subscribe();
  return () => {
    void client.removeChannel(channel);
  };
}
