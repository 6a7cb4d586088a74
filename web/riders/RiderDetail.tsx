// The rider page of one artist (optionally for one tour): its pack, the tabs and the header's menus.
import { ArrowLeft, FileDown, Plus } from 'lucide-react';
import { useState } from 'react';
import { Link, useNavigate, useSearchParams } from 'react-router';
import { pagePath } from '../app/navigation/pagePath';
import { useLightMode } from '../app/theme/useLightMode';
import { Button } from '../foundation/ui/button';
import { Card } from '../foundation/ui/card';
import { SpinnerScreen } from '../foundation/ui/spinner';
import { Tabs, TabsContent, TabsList, TabsTrigger } from '../foundation/ui/tabs';
import { appClient } from '../app/wiring/appClient';
import type { ArtistRecord, RiderPackRecord } from '../store/entityMap';
import { useCurrentUser } from '../teams/currentUser';
import { RiderPdfButton } from './pdf/RiderPdfButton';
import { StagePlotTab } from './plot/StagePlotTab';
import { hasRidersAccess, riderPermission } from './riderAccess';
import { RidersLocked } from './Riders';
import { errorText } from './riderParts';
import { useAccessFacts, useArtists, useRefresh, useRiderCustomSections, useRiderPacks } from './riderQueries';
import { AttachmentsTab } from './tabs/AttachmentsTab';
import { BacklineTab } from './tabs/BacklineTab';
import { ChannelListTab } from './tabs/ChannelListTab';
import { CustomSectionTab } from './tabs/CustomSectionTab';
import { HospitalityTab } from './tabs/HospitalityTab';
import { OverviewTab } from './tabs/OverviewTab';
import { PartyTab } from './tabs/PartyTab';
import { TemplateMenu } from './TemplateMenu';
import { currentPack } from './currentPack';
import { toast } from '../foundation/ui/toaster';

const same = (a: unknown, b: unknown) => typeof a === 'string' && typeof b === 'string' && a.trim().toLowerCase() === b.trim().toLowerCase();

export default function RiderDetail() {
  const [params] = useSearchParams();
  const navigate = useNavigate();
  const artistName = params.get('artistName') ?? '';
  if (!artistName) {
    return (
      <div className="mx-auto max-w-md px-4 py-24">
        <Card className="flex flex-col items-center gap-3 p-8 text-center">
          <h1 className="text-xl font-semibold">Select an artist to manage riders</h1>
          <p className="text-sm text-muted-foreground">Please choose an artist from the riders page to continue.</p>
          <Button onClick={() => navigate(pagePath('ArtistManagement'))}>Go to Artists</Button>
        </Card>
      </div>
    );
  }
  return <RiderPage artistId={params.get('artist_id')} artistName={artistName} tourId={params.get('tourId')} />;
}

function RiderPage({ artistId, artistName, tourId }: { artistId: string | null; artistName: string; tourId: string | null }) {
  const { user } = useCurrentUser();
  const lightMode = useLightMode();
  const artists = useArtists();
  const { pending, facts } = useAccessFacts(user);
  const packs = useRiderPacks(artistName, tourId);
  if (!user || artists.isPending || pending || packs.isPending) return <SpinnerScreen text="Loading rider..." />;
  const all = (artists.data ?? []) as ArtistRecord[];
  const artist = all.find((a) => a.id === artistId) ?? all.find((a) => same(a.name, artistName)) ?? null;
  const accessArtists = all.map((a) => ({ id: a.id, name: a.name ?? null, owner_email: a.owner_email as string | null }));
  if (!hasRidersAccess(user, { ...facts, artists: accessArtists })) return <RidersLocked />;
  const canEdit = riderPermission(user, artist ? { id: artist.id, name: artist.name ?? null, owner_email: artist.owner_email as string | null } : null, facts) === 'editor';
  const list = packs.data ?? [];
  const pack = currentPack(list, tourId);
  const displayName = artist?.name ?? artistName;
  if (!pack) return <NoRider artist={artist} artistName={displayName} tourId={tourId} canEdit={canEdit} />;
  return <PackPage pack={pack} artist={artist} artistName={displayName} tourId={tourId} canEdit={canEdit} user={{ id: user.id, email: user.email ?? '' }} lightMode={lightMode} />;
}

/** The way back (the desktop program has no browser Back): to the tour's dashboard for a tour's rider, else to the artist picker. */
function RiderBackLink({ tourId }: { tourId: string | null }) {
  const to = tourId ? pagePath('TourDashboard') + '?id=' + encodeURIComponent(tourId) : pagePath('Riders');
  return (
    <Button asChild variant="ghost" size="sm" className="self-start">
      <Link to={to}>
        <ArrowLeft className="h-4 w-4" /> {tourId ? 'Back to Tour' : 'Back to Riders'}
      </Link>
    </Button>
  );
}

function NoRider({ artist, artistName, tourId, canEdit }: { artist: ArtistRecord | null; artistName: string; tourId: string | null; canEdit: boolean }) {
  const refresh = useRefresh();
  const create = async () => {
    try {
      await appClient.entities.RiderPack.create({
        artist_id: artist?.id ?? null,
        artist_name: artistName,
        tour_id: tourId ?? null,
        title: artistName + ' Technical Rider',
        type: 'combined',
        is_artist_default: !tourId,
        is_tour_default: Boolean(tourId),
        version: '1.0',
        notes: '',
      });
      await refresh('riderPacks');
    } catch (error) {
      toast.error('Failed to create rider: ' + errorText(error));
    }
  };
  return (
    <div className="mx-auto flex max-w-md flex-col gap-3 px-4 py-24">
      <RiderBackLink tourId={tourId} />
      <Card className="flex flex-col items-center gap-3 p-8 text-center">
        <h1 className="text-xl font-semibold">No Rider Created Yet</h1>
        <p className="text-sm text-muted-foreground">{'Create a technical rider for ' + artistName}</p>
        {canEdit && (
          <Button onClick={() => void create()}>
            <Plus className="h-4 w-4" /> Create Rider
          </Button>
        )}
      </Card>
    </div>
  );
}

function PackPage({ pack, artist, artistName, tourId, canEdit, user, lightMode }: {
  pack: RiderPackRecord;
  artist: ArtistRecord | null;
  artistName: string;
  tourId: string | null;
  canEdit: boolean;
  user: { id: string; email: string };
  lightMode: boolean;
}) {
  const sections = useRiderCustomSections(pack.id);
  const refresh = useRefresh();
  const [tab, setTab] = useState('overview');
  const list = sections.data ?? [];

  const addSection = async () => {
    try {
      const last = list.length ? Number(list[list.length - 1].sort_order) || 0 : 0;
      const created = await appClient.entities.RiderCustomSection.create({ rider_pack_id: pack.id, title: 'New section', body: '', sort_order: last + 1 });
      await refresh('riderCustomSections');
      setTab('custom:' + created.id);
    } catch {
      toast.error('Add section failed');
    }
  };

  return (
    <div className="mx-auto flex w-full max-w-6xl flex-col gap-6 px-4 py-6">
      <RiderBackLink tourId={tourId} />
      <header className="flex flex-wrap items-start justify-between gap-3">
        <div className="min-w-0">
          <h1 className="break-words text-2xl font-bold">{artistName + ' - Rider'}</h1>
          {pack.version_name && <p className="text-sm text-muted-foreground">{pack.version_name}</p>}
        </div>
        <div className="flex flex-wrap gap-2">
          <TemplateMenu pack={pack} canEdit={canEdit} userId={user.id} />
          <RiderPdfButton pack={pack} artist={artist} artistName={artistName} customSections={list} lightMode={lightMode}>
            <FileDown className="h-4 w-4" /> Export PDF
          </RiderPdfButton>
        </div>
      </header>
      <Tabs value={tab} onValueChange={setTab}>
        <TabsList className="h-auto flex-wrap">
          <TabsTrigger value="overview">Overview</TabsTrigger>
          <TabsTrigger value="party">Party</TabsTrigger>
          <TabsTrigger value="plot">Stage Plot</TabsTrigger>
          <TabsTrigger value="channels">Channel List</TabsTrigger>
          <TabsTrigger value="backline">Backline</TabsTrigger>
          <TabsTrigger value="hospitality">Hospitality</TabsTrigger>
          <TabsTrigger value="attachments">Attachments</TabsTrigger>
          {list.map((section) => (
            <TabsTrigger key={section.id} value={'custom:' + section.id}>
              {section.title || 'Untitled'}
            </TabsTrigger>
          ))}
          {canEdit && (
            <Button variant="ghost" size="sm" onClick={() => void addSection()}>
              <Plus className="h-4 w-4" /> Add header
            </Button>
          )}
        </TabsList>
        <TabsContent value="overview" className="mt-4">
          <OverviewTab pack={pack} artistName={artistName} canEdit={canEdit} userEmail={user.email} />
        </TabsContent>
        <TabsContent value="party" className="mt-4">
          <PartyTab pack={pack} canEdit={canEdit} />
        </TabsContent>
        <TabsContent value="plot" className="mt-4">
          <StagePlotTab pack={pack} canEdit={canEdit} lightMode={lightMode} />
        </TabsContent>
        <TabsContent value="channels" className="mt-4">
          <ChannelListTab pack={pack} canEdit={canEdit} />
        </TabsContent>
        <TabsContent value="backline" className="mt-4">
          <BacklineTab pack={pack} canEdit={canEdit} />
        </TabsContent>
        <TabsContent value="hospitality" className="mt-4">
          <HospitalityTab pack={pack} canEdit={canEdit} lightMode={lightMode} />
        </TabsContent>
        <TabsContent value="attachments" className="mt-4">
          <AttachmentsTab pack={pack} canEdit={canEdit} userEmail={user.email} />
        </TabsContent>
        {list.map((section) => (
          <TabsContent key={section.id} value={'custom:' + section.id} className="mt-4">
            <CustomSectionTab section={section} canEdit={canEdit} lightMode={lightMode} onDeleted={() => setTab('overview')} />
          </TabsContent>
        ))}
      </Tabs>
    </div>
  );
}
