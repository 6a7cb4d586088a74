// The real services behind the frame. Loaded on demand by the frame so that importing the route
// table does not start the local store and the backend client.
import { claimPendingInvites, isSuperAdminAsync } from '../../backend/permissions';
import { sameEmail } from '../../foundation/textKeys';
import { isDesktop, processControl, updater } from '../../foundation/native/desktopShell';
import { remoteActions } from '../../backend/remoteActions';
import { appClient, canReachNetwork } from '../wiring/appClient';
import { syncAllUserData } from '../../store/sync/userDataSync';
import { ConflictResolver } from '../sync/ConflictResolver';
import { SyncQueue } from '../sync/SyncQueue';
import { SyncStatusPill } from '../sync/SyncStatusPill';
import { openExternal } from '../navigation/openExternal';
import { settings } from '../../foundation/settings';
import type { FrameServices, FrameUser, RealtimeClientLike } from './frameTypes';

export const frameServices: FrameServices = {
  me: () => appClient.auth.me() as Promise<FrameUser>,
  updateMe: (changes) => appClient.auth.updateMe(changes),
  logout: () => appClient.auth.logout(),
  claimPendingInvites,
  isSuperAdminAsync,
  canReachNetwork,
  syncAllUserData,
  teamsOwnedBy: (userId) => appClient.entities.Team.filter({ owner_user_id: userId }),
  async ownsAnArtist(email) {
    const local = await appClient.entities.Artist.list().catch(() => []);
    if (local.some((artist) => artist.is_deleted !== true && sameEmail(artist.owner_email, email))) return true;
    if (!canReachNetwork()) return false;
    const { data } = await remoteActions.read<{ owner_email?: unknown }>('artists', { columns: 'owner_email', equalsIgnoringCase: { owner_email: email }, limit: 20 });
    return (data ?? []).some((artist: { owner_email?: unknown }) => sameEmail(artist.owner_email, email));
  },
  unreadMessagesFor: (recipient) => appClient.entities.Message.filter({ recipient_email: recipient, status: 'unread' }),
  checkUserAdminStatus: () => appClient.functions.invoke('checkUserAdminStatus', {}),
  superAdminEmails: () => settings.superAdminEmails,
  productSiteUrl: () => settings.productSiteUrl,
  realtime: remoteActions.realtime as unknown as RealtimeClientLike,

  isDesktop,
  updater: {
    check: () => updater.check(),
    downloadAndInstall: (rid, onEvent) => updater.downloadAndInstall(rid, onEvent),
    relaunch: () => processControl.relaunch(),
  },
  openExternal: (url) => void openExternal(url),
  screens: { SyncStatusPill, SyncQueue, ConflictResolver },
};
