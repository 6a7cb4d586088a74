// The real services behind the day-sheet pages; loaded on demand so the route table imports nothing heavy.
import { isSuperAdmin } from '../backend/permissions/superAdmin';
import { navigateToPage } from '../app/navigation/navigateToPage';
import { settings } from '../foundation/settings';
import { isDesktop, opener } from '../foundation/native/desktopShell';
import { SharedAppGroup } from '../backend/push/sharedAppGroup';
import { saveExcel } from '../documents/exports/exportHelpers';
import { remoteActions } from '../backend/remoteActions';
import { appClient, canReachNetwork } from '../app/wiring/appClient';
import { requestFeedToken, revokeFeedTokens } from '../tours/calendar/feedToken';
import type { DaySheetServices, DaySheetUser, RecordStore } from './daySheetServices';
import type { OverrideStore } from './dayTypeOverrides';

const { entities } = appClient;
const store = (entity: unknown) => entity as RecordStore;

const isNameTaken = (message: string) => /unique/i.test(message) && /name/i.test(message);

export const daySheetServices: DaySheetServices = {
  me: () => appClient.auth.me() as Promise<DaySheetUser>,
  isSuperAdmin,
  canReachNetwork,
  goToLanding: () => navigateToPage('Landing'),
  overrides: entities.DayTypeOverride as unknown as OverrideStore,
  records: {
    Tour: store(entities.Tour),
    Artist: store(entities.Artist),
    ArtistUserPermission: store(entities.ArtistUserPermission),
    TourModuleLink: store(entities.TourModuleLink),
    TourvaneTourDate: store(entities.TourvaneTourDate),
    TourvaneScheduleItem: store(entities.TourvaneScheduleItem),
    PersonalEvent: store(entities.PersonalEvent),
    ArtistMember: store(entities.ArtistMember),
    UserModuleAccess: store(entities.UserModuleAccess),
    User: store(entities.User),
    TourvaneAccommodation: store(entities.TourvaneAccommodation),
    TourvaneTravelInfo: store(entities.TourvaneTravelInfo),
    TourvaneNote: store(entities.TourvaneNote),
    TourvaneContact: store(entities.TourvaneContact),
    TourvaneVenueDetail: store(entities.TourvaneVenueDetail),
    GuestListEntry: store(entities.GuestListEntry),
    GuestListLimit: store(entities.GuestListLimit),
    TourvaneAttachment: store(entities.TourvaneAttachment),
    Task: store(entities.Task),
  },
  reloadWidgets: () => SharedAppGroup.reloadWidgets(),
  requestFeedToken: async () => requestFeedToken(settings.backendUrl, settings.backendPublicKey, await remoteActions.accessToken()),
  revokeFeedTokens: async () => revokeFeedTokens(settings.backendUrl, settings.backendPublicKey, await remoteActions.accessToken()),
  productSiteUrl: settings.productSiteUrl,
  saveExcel,
  openExternal(url) {
    if (!isDesktop()) {
      window.open(url, '_blank', 'noopener');
      return;
    }
    opener.openUrl(url).catch((error: unknown) => console.error('[Calendar] Could not open the link:', error));
  },
  // Through the entity interface: offline the artist is queued; online a refusal comes back at once, and a name
  // already taken answers the artist of that name when it is readable.
  async createArtist(name, ownerEmail) {
    const record = { id: crypto.randomUUID(), name, owner_email: ownerEmail };
    try {
      return { created: await entities.Artist.create(record) };
    } catch (error) {
      if (!isNameTaken(error instanceof Error ? error.message : String(error))) throw error;
      const found = await remoteActions.read('artists', { equalsIgnoringCase: { name: name.trim() }, limit: 1 }, 'Looking up the artist');
      return { duplicate: found.data?.[0] ?? null };
    }
  },
};
