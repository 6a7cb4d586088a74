import { CheckSquare, Home, Moon, Sun, User as UserIcon, Users, X } from 'lucide-react';
import { useEffect } from 'react';
import { useNavigate } from 'react-router';
import { pagePath } from '../navigation/pagePath';
import { Button } from '../../foundation/ui/button';
import type { FrameUser } from './frameTypes';
import { displayName } from './frameUserLabels';

interface MobileMenuProps {
  open: boolean;
  onClose: () => void;
  user: FrameUser;
  lightMode: boolean;
  showsArtists: boolean;
  onOpenTasks: () => void;
  onToggleTheme: () => void;
  onSignOut: () => void;
}

/** The narrow-window menu: a panel from the right over a shaded backdrop; the page behind stays put. */
export function MobileMenu({ open, onClose, user, lightMode, showsArtists, onOpenTasks, onToggleTheme, onSignOut }: MobileMenuProps) {
  const navigate = useNavigate();

  useEffect(() => {
    if (!open) return;
    const previous = document.body.style.overflow;
    document.body.style.overflow = 'hidden';
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') onClose();
    };
    window.addEventListener('keydown', onKey);
    return () => {
      document.body.style.overflow = previous;
      window.removeEventListener('keydown', onKey);
    };
  }, [open, onClose]);

  if (!open) return null;
  const choose = (action: () => void) => () => {
    onClose();
    action();
  };
  const item = 'flex w-full items-center gap-3 rounded-lg px-3 py-2.5 text-left text-sm hover:bg-surface-raised disabled:opacity-50';

  return (
    <div className="fixed inset-0 z-50 md:hidden">
      <div className="absolute inset-0 bg-black/60" data-testid="mobile-menu-backdrop" onClick={onClose} />
      <nav aria-label="Menu" className="absolute right-0 top-0 flex h-full w-72 flex-col gap-1 border-l border-border bg-surface p-4 text-foreground shadow-2xl">
        <div className="mb-3 flex items-center justify-between">
          <h2 className="text-lg font-semibold">Menu</h2>
          <button type="button" aria-label="Close" onClick={onClose} className="rounded p-1 hover:bg-surface-raised">
            <X className="h-4 w-4" />
          </button>
        </div>
        <button type="button" className={item} onClick={choose(() => void navigate('/'))}>
          <Home className="h-4 w-4" aria-hidden /> Home
        </button>
        {showsArtists ? (
          <button type="button" className={item} onClick={choose(() => void navigate(pagePath('ArtistManagement')))}>
            <Users className="h-4 w-4" aria-hidden /> Artists
          </button>
        ) : null}
        <button type="button" className={item} onClick={choose(onOpenTasks)}>
          <CheckSquare className="h-4 w-4" aria-hidden /> To-do list
        </button>
        <button type="button" className={item} onClick={choose(onToggleTheme)}>
          {lightMode ? <Moon className="h-4 w-4" aria-hidden /> : <Sun className="h-4 w-4" aria-hidden />}
          {lightMode ? 'Dark Mode' : 'Light Mode'}
        </button>
        <button type="button" className={item} onClick={choose(() => void navigate(pagePath('Profile')))}>
          <UserIcon className="h-4 w-4" aria-hidden /> Profile
        </button>
        <div className="mt-auto rounded-xl border border-border p-3 text-sm">
          <p className="font-medium">{displayName(user)}</p>
          <p className="text-muted-foreground">{user.email}</p>
        </div>
        <Button variant="outline" className="mt-2 border-destructive text-destructive" onClick={choose(onSignOut)}>
          Sign Out
        </Button>
      </nav>
    </div>
  );
}
