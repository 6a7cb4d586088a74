// "Artist & Crew Management": the roster of the artists the user owns, each artist's dialog, and the
// access requests waiting for the user.
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { ArrowLeft, Plus, Search } from 'lucide-react';
import { useCallback, useEffect, useMemo, useState } from 'react';
import { PageLink } from '../../app/layout/PageLink';
import { Button } from '../../foundation/ui/button';
import { Input } from '../../foundation/ui/input';
import { ReadFailed } from '../../foundation/ui/readFailed';
import { SpinnerScreen } from '../../foundation/ui/spinner';
import { Tabs, TabsContent, TabsList, TabsTrigger } from '../../foundation/ui/tabs';
import { toast } from '../../foundation/ui/toaster';
import { AccessRequestsPanel } from './AccessRequestsPanel';
import { ArtistDialog } from './ArtistDialog';
import { ArtistNameDialog } from './ArtistNameDialog';
import { artistUpdateErrorToast, createArtist, updateArtist } from './artistEdits';
import { useArtistStore, type ArtistStore } from './artistStore';
import type { Artist, CurrentUser } from './artistTypes';
import { errorMessage } from './fields';
import { loadOwnedArtists } from './ownedArtists';
import { crewOf, rosterCounts, searchArtists, tileLine, toursOf } from './roster';
import { RosterTile } from './RosterTile';
import { useAsk } from '../../foundation/confirm/useAsk';
import { RefusedRecordNotice } from '../../app/sync/RefusedRecordNotice';
import { discardQuestion } from '../../app/sync/refusalNotice';
import type { RefusedRecord } from '../../store/sync/refusals';

export default function ArtistManagement() {
  const store = useArtistStore();
  if (!store) return <SpinnerScreen text="Loading artists..." />;
  return <ArtistManagementPage store={store} />;
}

type NameDialog = { mode: 'create' } | { mode: 'rename'; artist: Artist } | null;

/** The artists this device could not send, read again whenever the unsent counts change. */
function useRefusedArtists(store: ArtistStore): { refusals: RefusedRecord[]; reload: () => Promise<void> } {
  const [refusals, setRefusals] = useState<RefusedRecord[]>([]);
  const reload = useCallback(async () => {
    try {
      setRefusals(await store.refusedRecords('artists'));
    } catch (error) {
      console.error('[ArtistManagement] Could not read the artists that were not sent:', error);
    }
  }, [store]);
  useEffect(() => {
    void reload();
    return store.onSyncChange(() => void reload());
  }, [store, reload]);
  return { refusals, reload };
}

function ArtistManagementPage({ store }: { store: ArtistStore }) {
  const queryClient = useQueryClient();
  const ask = useAsk();
  const userQuery = useQuery({ queryKey: ['artistManagementUser'], queryFn: () => store.me() });
  const user = userQuery.data ?? null;
  const email = user?.email ?? null;
  const artistsQuery = useQuery({
    queryKey: ['artists', email],
    queryFn: () => loadOwnedArtists(store, email),
    enabled: user !== null,
    staleTime: 0,
  });
  const crewQuery = useQuery({ queryKey: ['crewMembers'], queryFn: () => store.records.CrewMember.list() });
  const toursQuery = useQuery({ queryKey: ['allToursForRoster'], queryFn: () => store.records.Tour.list() });
  const [search, setSearch] = useState('');
  const [nameDialog, setNameDialog] = useState<NameDialog>(null);
  const [saving, setSaving] = useState(false);
  const [openArtistId, setOpenArtistId] = useState<string | null>(null);
  const { refusals, reload: reloadRefusals } = useRefusedArtists(store);

  const artists = useMemo(() => artistsQuery.data ?? [], [artistsQuery.data]);
  const crew = useMemo(() => crewQuery.data ?? [], [crewQuery.data]);
  const tours = useMemo(() => toursQuery.data ?? [], [toursQuery.data]);
  const shown = searchArtists(artists, search);
  const counts = rosterCounts(artists, crew, tours);
  const openArtist = artists.find((artist) => artist.id === openArtistId) ?? null;
  const refusalOf = (artist: Artist) => refusals.find((refusal) => refusal.id === artist.id) ?? null;
  const refusedShown = artists.flatMap((artist) => {
    const refusal = refusalOf(artist);
    return refusal ? [{ artist, refusal }] : [];
  });

  const refreshAfterNameChange = async () => {
    await Promise.all([
      queryClient.invalidateQueries({ queryKey: ['artists'] }),
      queryClient.invalidateQueries({ queryKey: ['tours'] }),
      queryClient.invalidateQueries({ queryKey: ['allToursForRoster'] }),
      queryClient.invalidateQueries({ queryKey: ['crewMembers'] }),
    ]);
  };

  async function saveArtistChanges(artistId: string, changes: Partial<Artist>): Promise<boolean> {
    const artist = artists.find((candidate) => candidate.id === artistId) ?? { id: artistId, name: null };
    try {
      await updateArtist(store, artist, changes);
      return true;
    } catch (error) {
      const text = artistUpdateErrorToast(error);
      toast.error(text.title, { description: text.description });
      return false;
    } finally {
      await refreshAfterNameChange();
      await reloadRefusals();
    }
  }

  async function discardArtist(refusal: RefusedRecord) {
    if (!(await ask({ title: 'Discard artist', message: discardQuestion(refusal), confirmText: 'Discard', cancelText: 'Cancel', destructive: true }))) return;
    try {
      await store.discardRefused(refusal.table, refusal.id);
    } catch (error) {
      toast.error('Error', { description: errorMessage(error) || 'Failed to discard the artist.' });
    }
    await refreshAfterNameChange();
    await reloadRefusals();
  }

  async function saveName(name: string) {
    if (!nameDialog || !user) return;
    setSaving(true);
    try {
      if (nameDialog.mode === 'create') {
        try {
          await createArtist(store, name, user);
          await queryClient.invalidateQueries({ queryKey: ['artists'] });
          toast.success('Success!', { description: 'Artist created successfully.' });
          setNameDialog(null);
        } catch (error) {
          toast.error('Error', { description: errorMessage(error) || 'Failed to create artist. Please try again.' });
        }
      } else if (await saveArtistChanges(nameDialog.artist.id, { name })) {
        setNameDialog(null);
      }
    } finally {
      setSaving(false);
    }
  }

  async function uploadLogo(artist: Artist, file: File) {
    try {
      const uploaded = await store.uploadFile(file);
      await saveArtistChanges(artist.id, { logo_url: uploaded.file_url ?? uploaded.url ?? null });
    } catch (error) {
      console.error('Logo upload failed:', error);
      toast.error('Error', { description: errorMessage(error) || 'Failed to update artist.' });
    }
  }

  async function deleteArtist(artist: Artist) {
    const name = String(artist.name ?? '');
    if (!(await ask({ title: 'Delete Artist', message: 'Delete ' + name + '?', confirmText: 'Delete', cancelText: 'Cancel', destructive: true }))) return;
    try {
      await store.records.Artist.delete(artist.id);
      await queryClient.invalidateQueries({ queryKey: ['artists'] });
    } catch (error) {
      toast.error('Error', { description: errorMessage(error) || 'Failed to delete artist.' });
    }
  }

  if (userQuery.isPending) return <SpinnerScreen text="Loading artists..." />;

  return (
    <div className="mx-auto max-w-6xl px-4 py-8">
      <header className="mb-6 flex items-start gap-3">
        <Button variant="ghost" size="icon" asChild>
          <PageLink page="Index" title="Back">
            <ArrowLeft className="h-5 w-5" />
          </PageLink>
        </Button>
        <div>
          <h1 className="text-2xl font-bold">Artist &amp; Crew Management</h1>
          <p className="text-sm text-muted-foreground">Manage artists and their default crew members</p>
        </div>
      </header>
      <Tabs defaultValue="roster">
        <TabsList>
          <TabsTrigger value="roster">Artists &amp; Crew</TabsTrigger>
          <TabsTrigger value="requests">Access Requests</TabsTrigger>
        </TabsList>
        <TabsContent value="roster">
          <section className="rounded-2xl border border-border bg-surface p-5">
            <div className="mb-4 flex flex-wrap items-center gap-3">
              <h2 className="mr-auto text-xl font-semibold">Roster</h2>
              <div className="relative w-64 max-w-full">
                <Search className="pointer-events-none absolute left-3 top-3 h-4 w-4 text-muted-foreground" />
                <Input className="pl-9" placeholder="Search artists..." value={search} onChange={(event) => setSearch(event.target.value)} />
              </div>
              <Button onClick={() => setNameDialog({ mode: 'create' })}>
                <Plus className="h-4 w-4" /> New artist
              </Button>
            </div>
            <div className="mb-5 grid grid-cols-3 gap-3">
              <Counter label="Artists" value={counts.artists} />
              <Counter label="Crew" value={counts.crew} />
              <Counter label="Active tours" value={counts.activeTours} />
            </div>
            {refusedShown.length > 0 && (
              <div className="mb-5 flex flex-col gap-3">
                {refusedShown.map(({ artist, refusal }) => (
                  <RefusedRecordNotice key={artist.id} refusal={refusal}>
                    <Button size="sm" onClick={() => setNameDialog({ mode: 'rename', artist })}>
                      Rename
                    </Button>
                    <Button size="sm" variant="outline" onClick={() => void discardArtist(refusal)}>
                      Discard
                    </Button>
                  </RefusedRecordNotice>
                ))}
              </div>
            )}
            {artistsQuery.isError && (
              <div className="mb-5">
                <ReadFailed what="your artists" onRetry={() => void artistsQuery.refetch()} />
              </div>
            )}
            {artists.length === 0 && !artistsQuery.isPending && !artistsQuery.isError ? (
              <p className="py-8 text-center text-muted-foreground">No artists yet — click &quot;+ New artist&quot; to add one.</p>
            ) : (
              <div className="grid grid-cols-2 gap-4 sm:grid-cols-3 lg:grid-cols-4">
                {shown.map((artist) => (
                  <RosterTile
                    key={artist.id}
                    artist={artist}
                    line={tileLine(crewOf(crew, artist.name).length, toursOf(tours, artist.name).length)}
                    notSent={refusalOf(artist) !== null}
                    onOpen={() => setOpenArtistId(artist.id)}
                    onLogo={(file) => void uploadLogo(artist, file)}
                    onRename={() => setNameDialog({ mode: 'rename', artist })}
                    onDelete={() => void deleteArtist(artist)}
                  />
                ))}
                <button
                  type="button"
                  onClick={() => setNameDialog({ mode: 'create' })}
                  className="flex aspect-square flex-col items-center justify-center gap-2 rounded-2xl border-2 border-dashed border-border text-muted-foreground hover:border-primary hover:text-foreground"
                >
                  <Plus className="h-8 w-8" />
                  Add artist
                </button>
              </div>
            )}
          </section>
        </TabsContent>
        <TabsContent value="requests">
          {user ? <AccessRequestsPanel store={store} user={user as CurrentUser} /> : null}
        </TabsContent>
      </Tabs>
      <ArtistNameDialog
        open={nameDialog !== null}
        title={nameDialog?.mode === 'rename' ? 'Rename artist' : 'New artist'}
        initialName={nameDialog?.mode === 'rename' ? String(nameDialog.artist.name ?? '') : ''}
        saving={saving}
        onOpenChange={(open) => (open ? undefined : setNameDialog(null))}
        onSave={(name) => void saveName(name)}
      />
      {openArtist && user ? (
        <ArtistDialog
          store={store}
          artist={openArtist}
          crew={crewOf(crew, openArtist.name)}
          user={user}
          onClose={() => setOpenArtistId(null)}
          onArtistChanges={(changes) => saveArtistChanges(openArtist.id, changes)}
        />
      ) : null}
    </div>
  );
}

function Counter({ label, value }: { label: string; value: number }) {
  return (
    <div className="rounded-xl border border-border bg-surface-raised p-3">
      <p className="text-xs uppercase tracking-wide text-muted-foreground">{label}</p>
      <p className="text-2xl font-bold">{value}</p>
    </div>
  );
}
