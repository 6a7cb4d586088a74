// The real services behind the artist pages; loaded on demand so the route table imports nothing heavy.
import type { InvitationNotice } from '../../backend/permissions/invitationMail';
import { backendFetch } from '../../backend/backendFetch';
import { orThrow, remoteActions } from '../../backend/remoteActions';
import {
  getArtistMembers,
  getCurrentUserArtistRole,
  getModuleAccessForMember,
  inviteToArtist,
  removeFromArtist,
  setModuleAccess,
  updateArtistMemberRole,
} from '../../backend/permissions';
import { settings } from '../../foundation/settings';
import { appClient, canReachNetwork } from '../../app/wiring/appClient';
import type { RemoteQuery, Row } from '../../store/remote';
import { mergeWithPendingTest } from '../../store/sync/merge';
import { awaitsFirstSend, discardRefusedRecord, getRefusedRecords, onUnsentCountsChange } from '../../store/sync/refusals';
import type { ArtistMemberView, ArtistStore } from './artistStore';
import { passwordSignsIn } from './passwordCheck';
import type { AccessRequest, Artist, BankDetails, CurrentUser } from './artistTypes';
import { sameEmail } from '../../foundation/textKeys';

const { entities } = appClient;

/** Answers the rows of a backend read, once the page's session is restored (after a reload it may still be on its way). */
async function rows<T>(table: string, query: RemoteQuery): Promise<T[]> {
  await remoteActions.session();
  return orThrow(await remoteActions.read<T>(table, query, 'Loading the artists')) ?? [];
}


const BANK_COLUMNS = 'id, artist_id, bank_account_name, bank_sort_code, bank_account_number, bank_iban, bank_swift_bic, updated_at';

/** After a rename the backend holds the new name on the artist, its tours and its crew: the local copies learn it now. */
async function refreshRenamed(artistId: string, newName: string): Promise<void> {
  // The backend writes the trimmed new name itself into every copy.
  const reads: Array<[string, RemoteQuery]> = [
    ['artists', { equals: { id: artistId } }],
    ['tours', { equals: { artist_name: newName } }],
    ['crew_members', { equals: { artist_name: newName } }],
  ];
  for (const [table, query] of reads) {
    try {
      await mergeWithPendingTest(table, await rows<Row>(table, query));
    } catch (error) {
      console.warn('[ArtistManagement] Could not refresh ' + table + ' after the rename:', error instanceof Error ? error.message : error);
    }
  }
}

export const artistStore: ArtistStore = {
  records: {
    Artist: entities.Artist,
    ArtistMember: entities.ArtistMember as unknown as ArtistStore['records']['ArtistMember'],
    CrewMember: entities.CrewMember,
    ArtistContact: entities.ArtistContact,
    ArtistAccessRequest: entities.ArtistAccessRequest,
    ArtistUserPermission: entities.ArtistUserPermission,
    TourModuleLink: entities.TourModuleLink,
    ArtistVehicle: entities.ArtistVehicle,
    TaskTemplate: entities.TaskTemplate,
    TaskTemplateItem: entities.TaskTemplateItem,
    Tour: entities.Tour,
    TeamInvite: entities.TeamInvite,
  },
  me: () => appClient.auth.me() as Promise<CurrentUser>,
  canReachNetwork,
  superAdminEmails: () => settings.superAdminEmails,
  async serverArtistsOwnedBy(email) {
    if (!(await remoteActions.session())) return null;
    const found = await rows<Artist>('artists', { equalsIgnoringCase: { owner_email: email } });
    return found.filter((artist) => sameEmail(artist.owner_email, email));
  },
  async accessRequests() {
    if (!canReachNetwork() || !(await remoteActions.session())) return entities.ArtistAccessRequest.list();
    const found = await rows<Row>('artist_access_requests', {});
    await mergeWithPendingTest('artist_access_requests', found);
    return found as AccessRequest[];
  },
  async renameArtist(artistId, newName) {
    await remoteActions.session();
    orThrow(await remoteActions.call('rename_artist', { p_artist_id: artistId, p_new_name: newName }, 'Renaming the artist'));
    await refreshRenamed(artistId, newName.trim());
  },
  awaitsFirstSend,
  refusedRecords: async (table) => (await getRefusedRecords()).filter((record) => record.table === table),
  discardRefused: discardRefusedRecord,
  onSyncChange: onUnsentCountsChange,
  async uploadFile(file) {
    return (await appClient.integrations.Core.UploadFile({ file })) as { file_url?: string; url?: string };
  },
  members: {
    getArtistMembers: (artistId) => getArtistMembers(artistId) as Promise<ArtistMemberView[]>,
    getModuleAccessForMember,
    setModuleAccess,
    inviteToArtist: async (artistId, email, role) => (await inviteToArtist(artistId, email, role)) as unknown as ArtistMemberView & { notice: InvitationNotice },
    updateArtistMemberRole,
    removeFromArtist,
    getCurrentUserArtistRole,
  },
  bank: {
    async read(artistId) {
      const found = await rows<BankDetails & { updated_at?: string }>('artist_bank_details', {
        columns: BANK_COLUMNS,
        equals: { artist_id: artistId },
        order: { field: 'updated_at', ascending: false },
        limit: 1,
      });
      return found[0] ?? null;
    },
    // Bank details are never kept on the device: saved online only, the page told the reason when that fails.
    async save(details) {
      const record = { ...details, id: details.id ?? crypto.randomUUID() };
      await remoteActions.session();
      return orThrow(await remoteActions.saveUnkeptRow<BankDetails>('artist_bank_details', record, BANK_COLUMNS, 'Saving bank details')) ?? record;
    },
  },
  verifyPassword: (email, password) => passwordSignsIn({ url: settings.backendUrl, publicKey: settings.backendPublicKey, fetch: backendFetch }, email, password),
};
