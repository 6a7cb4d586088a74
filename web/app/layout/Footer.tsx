import { PageLink } from './PageLink';

const link = 'text-sm text-muted-foreground hover:text-foreground';

export function Footer({ isAdmin, isDirectoryAdmin, onOpenSupportSite }: { isAdmin: boolean; isDirectoryAdmin: boolean; onOpenSupportSite: () => void }) {
  return (
    <footer className="mx-auto flex max-w-7xl justify-end gap-4 px-4 py-6">
      {isDirectoryAdmin ? (
        <PageLink page="AdminVenues" className={link}>
          Venues DB
        </PageLink>
      ) : null}
      {isAdmin ? (
        <PageLink page="AdminMessages" className={link}>
          Support
        </PageLink>
      ) : (
        <button type="button" className={link} onClick={onOpenSupportSite}>
          Support
        </button>
      )}
    </footer>
  );
}
