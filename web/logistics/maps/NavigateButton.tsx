// Hands an address to a map, navigation or ride app. Apps that need a position use the given coordinates
// or look the address up first, and the caller may keep what was found.
import { Navigation } from 'lucide-react';
import { useState, type MouseEvent } from 'react';
import { settings } from '../../foundation/settings';
import { openExternal } from '../../app/navigation/openExternal';
import { Button } from '../../foundation/ui/button';
import { Dialog, DialogContent, DialogHeader, DialogTitle } from '../../foundation/ui/dialog';
import type { LatLng } from '../travelModes';
import { geocodeAddress, isCoordinate } from '../geocoding/geocodeAddress';
import { NAVIGATION_APPS, navigationLink, type NavigationApp } from './navigationLinks';
import { openAppLink } from './openAppLink';
import { opener } from '../../foundation/native/desktopShell';
import { isDesktop, isNativeMobile } from '../../foundation/platform';
import { toast } from '../../foundation/ui/toaster';

export interface NavigateButtonProps {
  address: string;
  latitude?: number | null;
  longitude?: number | null;
  compact?: boolean;
  destinationLabel?: string;
  title?: string;
  onCoordsResolved?: (coords: { latitude: number; longitude: number }) => Promise<unknown> | unknown;
}

export function NavigateButton({ address, latitude, longitude, compact = false, destinationLabel, title, onCoordsResolved }: NavigateButtonProps) {
  const [open, setOpen] = useState(false);
  const [busy, setBusy] = useState<NavigationApp | null>(null);

  const choose = async (app: NavigationApp, needsPosition: boolean) => {
    let position: LatLng | null = isCoordinate(latitude) && isCoordinate(longitude) ? { lat: latitude, lng: longitude } : null;
    if (needsPosition && !position) {
      setBusy(app);
      position = await geocodeAddress(address);
      setBusy(null);
      if (!position) {
        toast.error(
          "Couldn't look up coordinates for this address — try Google, Apple Maps, or Waze instead. If this address is important and you're online, let support know (" +
            settings.supportInboxEmail +
            ').',
        );
        return;
      }
      try {
        await onCoordsResolved?.({ latitude: position.lat, longitude: position.lng });
      } catch {
        // Keeping the position is a convenience; opening the app goes on.
      }
    }
    const appLabel = NAVIGATION_APPS.find((entry) => entry.app === app)?.label ?? app;
    await openAppLink(navigationLink(app, address, position, destinationLabel, isNativeMobile()), appLabel, {
      isDesktop,
      isMobileShell: isNativeMobile,
      assignLocation: (url) => window.location.assign(url),
      openWithSystem: (url) => opener.openUrl(url),
      openExternal,
      alert: (message) => toast.error(message),
    });
    setOpen(false);
  };

  const openDialog = (event: MouseEvent) => {
    if (compact) event.stopPropagation();
    setOpen(true);
  };

  return (
    <>
      {compact ? (
        <Button variant="ghost" size="icon" title={title ?? 'Navigate'} aria-label={title ?? 'Navigate'} onClick={openDialog}>
          <Navigation className="h-4 w-4" />
        </Button>
      ) : (
        <Button variant="outline" size="sm" onClick={openDialog}>
          <Navigation className="h-4 w-4" /> Navigate
        </Button>
      )}
      <Dialog open={open} onOpenChange={setOpen}>
        <DialogContent onClick={(event) => event.stopPropagation()}>
          <DialogHeader>
            <DialogTitle>{destinationLabel ? 'Navigate to ' + destinationLabel : 'Choose Navigation App'}</DialogTitle>
          </DialogHeader>
          <div className="grid grid-cols-2 gap-2">
            {NAVIGATION_APPS.map(({ app, label, colour, needsPosition }) => (
              <Button
                key={app}
                variant="secondary"
                disabled={busy !== null}
                style={colour ? { backgroundColor: colour, color: '#fff' } : undefined}
                onClick={() => void choose(app, needsPosition)}
              >
                {busy === app ? 'Looking up address…' : label}
              </Button>
            ))}
          </div>
        </DialogContent>
      </Dialog>
    </>
  );
}
