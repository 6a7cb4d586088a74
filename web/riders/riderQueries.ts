// The rider pages' reads through the entity interface, each under its query key, and the refresh after a write.
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { appClient } from '../app/wiring/appClient';
import type {
  ArtistRecord,
  RiderAttachmentRecord,
  RiderBacklineRecord,
  RiderChannelRecord,
  RiderCustomSectionRecord,
  RiderHospitalityRecord,
  RiderPackRecord,
  RiderPartyMemberRecord,
  RiderStagePlotRecord,
  RiderTemplateRecord,
  TourRecord,
} from '../store/entityMap';
import type { RiderAccessFacts } from './riderAccess';
import { bySortOrder } from './riderStore';

const ONE_HOUR = 3_600_000;
const same = (a: unknown, b: unknown) => typeof a === 'string' && typeof b === 'string' && a.trim().toLowerCase() === b.trim().toLowerCase();

export function useArtists() {
  return useQuery({ queryKey: ['artists'], queryFn: async () => (await appClient.entities.Artist.list()) as ArtistRecord[] });
}

/** The user's grants, memberships and module grants, the facts of the module's access rule. */
export function useAccessFacts(user: { id: string; email?: string | null } | null) {
  const grants = useQuery({
    queryKey: ['artistPermissions', user?.email],
    queryFn: () => appClient.entities.ArtistUserPermission.filter({ user_email: user?.email ?? '' }),
    enabled: Boolean(user?.email),
  });
  const memberships = useQuery({
    queryKey: ['artistMemberships', user?.id],
    queryFn: async () => {
      const rows = await appClient.entities.ArtistMember.filter({ user_id: user?.id ?? '' });
      const moduleGrants = (
        await Promise.all(rows.map((m) => appClient.entities.UserModuleAccess.filter({ artist_member_id: String(m.id) }).catch(() => [])))
      ).flat();
      return { rows, moduleGrants };
    },
    enabled: Boolean(user?.id),
  });
  const pending = grants.isPending || memberships.isPending;
  const facts: Omit<RiderAccessFacts, 'artists'> = {
    grants: (grants.data ?? []) as RiderAccessFacts['grants'],
    memberships: (memberships.data?.rows ?? []) as RiderAccessFacts['memberships'],
    moduleGrants: (memberships.data?.moduleGrants ?? []) as RiderAccessFacts['moduleGrants'],
  };
  if (grants.error) console.warn('[Riders] grant check failed:', grants.error);
  if (memberships.error) console.warn('[Riders] membership check failed:', memberships.error);
  return { pending, facts };
}

export function useRiderPacks(artistName: string, tourId: string | null) {
  return useQuery({
    queryKey: ['riderPacks', artistName, tourId],
    queryFn: async () => {
      const packs = ((await appClient.entities.RiderPack.list()) as RiderPackRecord[]).filter((p) => same(p.artist_name, artistName));
      return tourId ? packs.filter((p) => p.tour_id === tourId || (p.is_artist_default && !p.tour_id)) : packs;
    },
    enabled: Boolean(artistName),
  });
}

export function useToursForRider(artistName: string) {
  return useQuery({
    queryKey: ['toursForRider', artistName],
    queryFn: async () => ((await appClient.entities.Tour.list()) as TourRecord[]).filter((t) => same(t.artist_name, artistName) && !t.deleted_at),
  });
}

export function useLinkedRiders(artistName: string) {
  return useQuery({
    queryKey: ['linkedRiders', artistName],
    queryFn: async () => ((await appClient.entities.RiderPack.list()) as RiderPackRecord[]).filter((p) => same(p.artist_name, artistName) && p.tour_id),
  });
}

function childQuery<T>(key: string, entity: 'RiderChannel' | 'RiderBackline' | 'RiderHospitality' | 'RiderAttachment' | 'RiderCustomSection' | 'RiderPartyMember' | 'RiderStagePlot') {
  return (packId: string | undefined) =>
    useQuery({
      queryKey: [key, packId],
      queryFn: async () => (await appClient.entities[entity].filter({ rider_pack_id: packId ?? '' })) as T[],
      enabled: Boolean(packId),
    });
}

export const useRiderChannels = childQuery<RiderChannelRecord>('riderChannels', 'RiderChannel');
export const useRiderBackline = childQuery<RiderBacklineRecord>('riderBackline', 'RiderBackline');
export const useRiderHospitality = childQuery<RiderHospitalityRecord>('riderHospitality', 'RiderHospitality');
export const useRiderAttachments = childQuery<RiderAttachmentRecord>('riderAttachments', 'RiderAttachment');
const useSectionRows = childQuery<RiderCustomSectionRecord>('riderCustomSections', 'RiderCustomSection');
const usePartyRows = childQuery<RiderPartyMemberRecord>('riderPartyMembers', 'RiderPartyMember');
const usePlotRows = childQuery<RiderStagePlotRecord>('riderStagePlot', 'RiderStagePlot');

export function useRiderCustomSections(packId: string | undefined) {
  const query = useSectionRows(packId);
  return { ...query, data: query.data ? bySortOrder(query.data) : undefined };
}
export function useRiderPartyMembers(packId: string | undefined) {
  const query = usePartyRows(packId);
  return { ...query, data: query.data ? bySortOrder(query.data) : undefined };
}
export function useRiderStagePlot(packId: string | undefined) {
  const query = usePlotRows(packId);
  return { ...query, data: query.data ? (query.data[0] ?? null) : undefined };
}

export function useRiderTemplates(userId: string | undefined) {
  return useQuery({
    queryKey: ['riderTemplates', userId],
    queryFn: async () => ((await appClient.entities.RiderTemplate.list()) as RiderTemplateRecord[]).sort((a, b) => String(a.name ?? '').localeCompare(String(b.name ?? ''))),
    enabled: Boolean(userId),
  });
}

export interface IconManifest {
  version: string;
  categories: Array<{ id: string; label: string; items: Array<{ id: string; label: string; file: string; width: number; height: number }> }>;
}

export function useIconManifest() {
  return useQuery({
    queryKey: ['stagePlotIconManifest'],
    queryFn: async () => {
      const response = await fetch('/stageplot-icons/v2/manifest.json');
      if (!response.ok) throw new Error('manifest ' + response.status);
      return (await response.json()) as IconManifest;
    },
    staleTime: ONE_HOUR,
  });
}

export function libraryLabels(manifest: IconManifest | undefined): Record<string, string> {
  return Object.fromEntries((manifest?.categories ?? []).flatMap((c) => c.items.map((i) => [i.id, i.label])));
}

/** Refreshes the listed keys (each a prefix) after a write. */
export function useRefresh() {
  const client = useQueryClient();
  return (...keys: string[]) => Promise.all(keys.map((key) => client.invalidateQueries({ queryKey: [key] }))).then(() => undefined);
}
