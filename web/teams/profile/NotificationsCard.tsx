// The profile's "Notifications" card, drawn only inside the native mobile shell: foreground banners (a
// preference of this device) and the morning-of-show digest (the profile's morning_digest_enabled).
import { useState } from 'react';
import { Card, CardContent, CardHeader, CardTitle } from '../../foundation/ui/card';
import { getForegroundToastsEnabled, setForegroundToastsEnabled } from '../../backend/push/pushNotifications';
import { saveMorningDigest } from './morningDigest';

interface NotificationsCardProps {
  userId: string;
  /** The profile's morning_digest_enabled; absent counts as true. */
  digestEnabled: boolean | null | undefined;
  saveDigest?: (userId: string, enabled: boolean) => Promise<void>;
}

function SwitchRow({ id, label, text, checked, disabled, onChange }: {
  id: string; label: string; text: string; checked: boolean; disabled?: boolean; onChange: (checked: boolean) => void;
}) {
  return (
    <div className="flex items-start justify-between gap-4">
      <div className="flex flex-col gap-1">
        <label htmlFor={id} className="text-sm font-medium">{label}</label>
        <p className="text-xs text-muted-foreground">{text}</p>
      </div>
      <input id={id} type="checkbox" role="switch" className="mt-1 h-5 w-5 shrink-0 accent-primary" checked={checked} disabled={disabled}
        onChange={(event) => onChange(event.target.checked)} />
    </div>
  );
}

export function NotificationsCard({ userId, digestEnabled, saveDigest = saveMorningDigest }: NotificationsCardProps) {
  const [foreground, setForeground] = useState(getForegroundToastsEnabled);
  const [digest, setDigest] = useState(digestEnabled !== false);
  const [savingDigest, setSavingDigest] = useState(false);

  const switchDigest = async (enabled: boolean) => {
    const previous = digest;
    setDigest(enabled);
    setSavingDigest(true);
    try {
      await saveDigest(userId, enabled);
    } catch (error) {
      console.warn('[profile] morning digest save failed', error);
      setDigest(previous);
    } finally {
      setSavingDigest(false);
    }
  };

  return (
    <Card>
      <CardHeader><CardTitle className="text-lg">Notifications</CardTitle></CardHeader>
      <CardContent className="flex flex-col gap-5">
        <SwitchRow id="profile-foreground-toasts" label="Show notifications while the app is open"
          text="iOS hides push banners when the app is already open. Turn this on and we'll show them as an in-app banner so you don't miss them."
          checked={foreground} onChange={(enabled) => {
            setForegroundToastsEnabled(enabled);
            setForeground(getForegroundToastsEnabled());
          }} />
        <SwitchRow id="profile-morning-digest" label="Morning-of-show digest"
          text="One push at 08:00 in your local time zone on show days, with the day's plan: venue, crew get-in, soundcheck, doors and van call."
          checked={digest} disabled={savingDigest} onChange={(enabled) => void switchDigest(enabled)} />
      </CardContent>
    </Card>
  );
}
