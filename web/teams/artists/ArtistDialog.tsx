// The dialog of one artist: its people, crew, contacts, money details, task templates and vehicles.
import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from '../../foundation/ui/dialog';
import { Tabs, TabsContent, TabsList, TabsTrigger } from '../../foundation/ui/tabs';
import { BankTab } from './BankTab';
import { ContactsTab } from './ContactsTab';
import { CrewTab } from './CrewTab';
import { FleetPanel } from './FleetPanel';
import { ArtistBadge } from './RosterTile';
import { TaskTemplatesPanel } from './TaskTemplatesPanel';
import { UsersTab } from './UsersTab';
import type { ArtistStore } from './artistStore';
import type { Artist, CrewMember, CurrentUser } from './artistTypes';

interface ArtistDialogProps {
  store: ArtistStore;
  artist: Artist;
  crew: CrewMember[];
  user: CurrentUser;
  onClose: () => void;
  onArtistChanges: (changes: Partial<Artist>) => Promise<boolean>;
}

export function ArtistDialog({ store, artist, crew, user, onClose, onArtistChanges }: ArtistDialogProps) {
  const name = String(artist.name ?? '');
  return (
    <Dialog open onOpenChange={(open) => (open ? undefined : onClose())}>
      <DialogContent className="max-h-[90vh] max-w-4xl overflow-y-auto">
        <DialogHeader className="flex-row items-center gap-3">
          <ArtistBadge artist={artist} className="h-12 w-12 shrink-0 rounded-xl text-xl" />
          <div>
            <DialogTitle>{name}</DialogTitle>
            <DialogDescription className="sr-only">Artist details</DialogDescription>
          </div>
        </DialogHeader>
        <Tabs defaultValue="users">
          <TabsList className="flex-wrap">
            <TabsTrigger value="users">Users</TabsTrigger>
            <TabsTrigger value="crew">Crew</TabsTrigger>
            <TabsTrigger value="contacts">Contacts</TabsTrigger>
            <TabsTrigger value="bank">Bank &amp; Invoicing details</TabsTrigger>
            <TabsTrigger value="templates">Task templates</TabsTrigger>
            <TabsTrigger value="fleet">Fleet</TabsTrigger>
          </TabsList>
          <TabsContent value="users">
            <UsersTab store={store} artistId={artist.id} ownerEmail={artist.owner_email} />
          </TabsContent>
          <TabsContent value="crew">
            <CrewTab store={store} artistName={name} crew={crew} />
          </TabsContent>
          <TabsContent value="contacts">
            <ContactsTab store={store} artistId={artist.id} />
          </TabsContent>
          <TabsContent value="bank">
            <BankTab key={artist.id} store={store} artist={artist} user={user} onArtistChanges={onArtistChanges} />
          </TabsContent>
          <TabsContent value="templates">
            <TaskTemplatesPanel store={store} artistId={artist.id} artistName={name} />
          </TabsContent>
          <TabsContent value="fleet">
            <FleetPanel store={store} artistId={artist.id} />
          </TabsContent>
        </Tabs>
      </DialogContent>
    </Dialog>
  );
}
