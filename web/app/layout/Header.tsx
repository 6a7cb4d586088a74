import { CheckSquare, Menu, MessageSquare, Moon, Sun } from 'lucide-react';
import type { ReactNode } from 'react';
import { Logo } from '../../foundation/ui/logo';
import { AvatarMenu } from './AvatarMenu';
import { PageLink } from './PageLink';
import type { FrameUser } from './frameTypes';

export interface HeaderProps {
  user: FrameUser;
  isAdmin: boolean;
  /** Administrators, team owners and the owners of an artist see "Artists". */
  showsArtists: boolean;
  superAdmin: boolean;
  unreadCount: number;
  lightMode: boolean;
  syncPill: ReactNode;
  onOpenTasks: () => void;
  onToggleTheme: () => void;
  onOpenMobileMenu: () => void;
  onSignOut: () => void;
}

const navItem = 'rounded-lg px-3 py-2 text-sm font-medium text-foreground hover:bg-surface-raised';

export function Header(props: HeaderProps) {
  const { user, isAdmin, showsArtists, superAdmin, unreadCount, lightMode } = props;
  return (
    <header className="frosted sticky top-0 z-40">
      <div className="mx-auto flex h-16 max-w-7xl items-center gap-2 px-4">
        <PageLink page="Index" className="mr-2 flex items-center gap-2 font-semibold">
          <Logo className="h-8 w-8" />
          <span className="hidden sm:inline">Tourvane</span>
        </PageLink>
        <nav aria-label="Main" className="hidden items-center gap-1 md:flex">
          <PageLink page="Index" className={navItem}>
            Home
          </PageLink>
          {showsArtists ? (
            <PageLink page="ArtistManagement" className={navItem}>
              Artists
            </PageLink>
          ) : null}
          {superAdmin ? (
            <PageLink page="UserManagement" className={navItem}>
              Users
            </PageLink>
          ) : null}
          <button type="button" title="To-do list (⌘J)" aria-label="To-do list (⌘J)" className={navItem} onClick={props.onOpenTasks}>
            <CheckSquare className="h-4 w-4" aria-hidden />
          </button>
          <button
            type="button"
            title={lightMode ? 'Switch to Dark Mode' : 'Switch to Light Mode'}
            aria-label={lightMode ? 'Switch to Dark Mode' : 'Switch to Light Mode'}
            className={navItem}
            onClick={props.onToggleTheme}
          >
            {lightMode ? <Moon className="h-4 w-4" aria-hidden /> : <Sun className="h-4 w-4" aria-hidden />}
          </button>
        </nav>
        <div className="ml-auto flex items-center gap-2">
          <button type="button" aria-label="Open menu" className={`${navItem} md:hidden`} onClick={props.onOpenMobileMenu}>
            <Menu className="h-5 w-5" aria-hidden />
          </button>
          {props.syncPill}
          {unreadCount > 0 ? (
            <PageLink
              page={isAdmin ? 'AdminMessages' : 'Messages'}
              title={isAdmin ? 'Unread Messages' : 'Support'}
              className="relative flex h-9 w-9 items-center justify-center rounded-full border border-border bg-surface-raised"
            >
              <MessageSquare className="h-4 w-4" aria-hidden />
              <span className="absolute -right-1 -top-1 min-w-5 rounded-full bg-red-600 px-1 text-center text-xs font-bold text-white">{unreadCount}</span>
            </PageLink>
          ) : null}
          <AvatarMenu user={user} superAdmin={superAdmin} onSignOut={props.onSignOut} />
        </div>
      </div>
    </header>
  );
}
