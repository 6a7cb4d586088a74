// The real services behind the day-sheet pages; loaded on demand so the route table imports nothing heavy.
import { isSuperAdmin } from '../backend/permissions/superAdmin';
import { navigateToPage } from '../app/navigation/navigateToPage';
import { settings } from '../foundation/settings';
import { ensureValidSession } from '../backend/client';
import { isDesktop, opener } from '../foundation/native/desktopShell';
import { SharedAppGroup } from '../backend/push/sharedAppGroup';
import { saveExcel } from '../documents/exports/exportHelpers';
import { appClient, canReachNetwork, supabase } from '../app/wiring/appClient';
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
  requestFeedToken: async () => requestFeedToken(settings.backendUrl, settings.backendPublicKey, (await ensureValidSession())?.access_token ?? null),
  revokeFeedTokens: async () => revokeFeedTokens(settings.backendUrl, settings.backendPublicKey, (await ensureValidSession())?.access_token ?? null),
  productSiteUrl: settings.productSiteUrl,
  saveExcel,
  openExternal(url) {
    if (!isDesktop()) {
      window.open(url, '_blank', 'noopener');
      return;
    }
    opener.openUrl(url).catch((error: unknown) => console.error('[Calendar] Could not open the link:', error));
  },
  async createArtist(name, ownerEmail) {
    const record = { id: crypto.randomUUID(), name, owner_email: ownerEmail };
    if (!canReachNetwork()) return { created: await entities.Artist.create(record) };
    const { data, error } = await supabase.from('artists').insert(record).select().single();
    if (error) {
      if (!isNameTaken(error.message)) throw new Error(error.message);
      const found = await supabase.from('artists').select('*').ilike('name', name.trim().replace(/[\\%_]/g, '\\$&')).limit(1);
      return { duplicate: (found.data?.[0] as Record<string, unknown> | undefined) ?? null };
    }
    // Keep the device's copy in step with the backend.
    await entities.Artist.list().catch(() => undefined);
    return { created: data as Record<string, unknown> };
  },
};
