import { User as UserIcon } from 'lucide-react';
import { useNavigate } from 'react-router';
import { pagePath } from '../navigation/pagePath';
import { StoredImage } from './StoredImage';
import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuLabel, DropdownMenuSeparator, DropdownMenuTrigger } from '../../foundation/ui/dropdown-menu';
import type { FrameUser } from './frameTypes';
import { displayName, profileImageUrl, roleLabel } from './frameUserLabels';

export function AvatarMenu({ user, superAdmin, onSignOut }: { user: FrameUser; superAdmin: boolean; onSignOut: () => void }) {
  const navigate = useNavigate();
  const image = profileImageUrl(user);
  const entry = (page: string, text: string) => (
    <DropdownMenuItem onSelect={() => void navigate(pagePath(page))}>
      {text}
    </DropdownMenuItem>
  );
  return (
    <DropdownMenu>
      <DropdownMenuTrigger asChild>
        <button type="button" aria-label="Account menu" className="relative flex h-9 w-9 items-center justify-center overflow-hidden rounded-full border border-border bg-surface-raised">
          <UserIcon className="h-4 w-4" aria-hidden />
          {image ? <StoredImage src={image} alt="" data-testid="avatar-image" className="absolute inset-0 h-full w-full object-cover" /> : null}
        </button>
      </DropdownMenuTrigger>
      <DropdownMenuContent align="end" className="w-60">
        <DropdownMenuLabel>
          <span className="block text-sm font-semibold text-foreground">{displayName(user)}</span>
          <span className="block">
            Role: {roleLabel(user)}
            {superAdmin ? ' • Owner • Full Access' : ''}
          </span>
        </DropdownMenuLabel>
        <DropdownMenuSeparator />
        {entry('Profile', 'Profile')}
        {entry('Privacy', 'Privacy Policy')}
        {entry('Terms', 'Terms of Service')}
        <DropdownMenuSeparator />
        <DropdownMenuItem destructive onSelect={onSignOut}>
          Sign Out
        </DropdownMenuItem>
      </DropdownMenuContent>
    </DropdownMenu>
  );
}
