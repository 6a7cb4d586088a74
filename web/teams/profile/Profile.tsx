// The signed-in user's own account: picture, name, home time zone, sign-out and account deletion.
import { useEffect, useState } from 'react';
import { useConfirm } from '../../foundation/confirm/useConfirm';
import { toastThroughPageLoad } from '../../app/toast/keptToast';
import { useToast } from '../../app/toast/useToast';
import { StoredImage, storedImageReference } from '../../app/layout/StoredImage';
import { Button } from '../../foundation/ui/button';
import { Card, CardContent, CardHeader, CardTitle } from '../../foundation/ui/card';
import { Input } from '../../foundation/ui/input';
import { Label } from '../../foundation/ui/label';
import { SpinnerScreen } from '../../foundation/ui/spinner';
import { auth } from '../../app/wiring/auth';
import { appClient } from '../../app/wiring/appClient';
import { displayName, useCurrentUser } from '../currentUser';
import { NativeSelect, PageColumn, errorText } from '../pageParts';
import { joinFullName, splitFullName } from './profileName';
import { computerTimeZone, offeredTimeZones } from './timeZones';
import { EmailConnectionCard } from './mail/EmailConnectionCard';
import { NotificationsCard } from './NotificationsCard';
import { PictureFileButton, PicturePhotoButtons } from './ProfilePictureButtons';
import { isNativeMobile } from '../../foundation/platform';
import { useLightMode } from '../../app/theme/useLightMode';

export const DELETE_QUESTIONS = [
  {
    title: 'Delete Account',
    message: 'Are you sure you want to delete your account? This will permanently remove your account and all associated data. This action cannot be undone.',
    confirmText: 'Continue', cancelText: 'Cancel', destructive: true,
  },
  {
    title: 'Final Confirmation',
    message: 'This will permanently delete your account, profile, and all your data. Are you absolutely sure?',
    confirmText: 'Delete My Account', cancelText: 'Cancel', destructive: true,
  },
] as const;

export default function Profile() {
  const { user, reload } = useCurrentUser();
  const { toast } = useToast();
  const { confirm } = useConfirm();
  const lightMode = useLightMode();
  const [form, setForm] = useState({ first_name: '', last_name: '', home_timezone: '' });
  const [saving, setSaving] = useState(false);
  const [uploading, setUploading] = useState(false);
  const [zones] = useState(offeredTimeZones);
  const [ownZone] = useState(computerTimeZone);

  useEffect(() => {
    if (user) setForm({ ...splitFullName(user.full_name), home_timezone: (user.home_timezone as string | null) ?? '' });
  }, [user]);
  if (!user) return <SpinnerScreen text="Loading profile..." />;

  const save = async () => {
    setSaving(true);
    try {
      await auth.updateMe({ full_name: joinFullName(form.first_name, form.last_name), home_timezone: form.home_timezone || null });
      await reload();
      toast({ title: 'Profile updated successfully' });
    } catch (error) {
      toast({ title: 'Failed to update profile: ' + (errorText(error) || 'Unknown error'), variant: 'destructive' });
    } finally {
      setSaving(false);
    }
  };

  const failedUpload = (error: unknown) => {
    console.error('[Profile] Upload failed:', error);
    toast({ title: 'Failed to upload image', variant: 'destructive' });
  };
  const upload = async (file: File) => {
    setUploading(true);
    try {
      const { file_url } = await appClient.integrations.Core.UploadFile({ file });
      await auth.updateMe({ profile_image_url: file_url });
      await reload();
      toast({ title: 'Profile picture updated' });
    } catch (error) {
      failedUpload(error);
    } finally {
      setUploading(false);
    }
  };

  const deleteAccount = async () => {
    for (const question of DELETE_QUESTIONS) if (!(await confirm(question))) return;
    const { data, error } = await appClient.functions.invoke('delete-account', undefined);
    const refused = error?.message ?? (data as { error?: string } | null)?.error;
    if (error || refused) {
      toast({ title: refused ? 'Failed to delete account: ' + refused : 'Failed to delete account', variant: 'destructive' });
      return;
    }
    // Signing out loads the landing page: the message goes along to it.
    toastThroughPageLoad({ title: 'Account deleted successfully' });
    await auth.logout();
  };

  const image = storedImageReference(user.profile_image_url);
  const name = displayName(user);
  const created = typeof user.created_at === 'string' ? new Date(user.created_at) : null;

  return (
    <PageColumn title="Profile Settings" back="Index">
      <Card>
        <CardHeader><CardTitle className="text-lg">Profile Picture</CardTitle></CardHeader>
        <CardContent className="flex items-center gap-5">
          <div className="relative">
            <div className="flex h-20 w-20 items-center justify-center overflow-hidden rounded-full bg-primary text-2xl font-semibold text-primary-foreground">
              {image ? <StoredImage src={image} alt={name} className="h-full w-full object-cover" /> : (name[0] ?? '?').toUpperCase()}
            </div>
            <PictureFileButton uploading={uploading} onFile={(file) => void upload(file)} />
          </div>
          <div className="flex min-w-0 flex-col">
            <span className="truncate font-semibold">{name}</span>
            <span className="truncate text-sm text-muted-foreground">{user.email}</span>
            <span className="text-xs text-muted-foreground">Click the camera icon to upload a new photo</span>
            <PicturePhotoButtons uploading={uploading} onFile={(file) => void upload(file)} onFailure={failedUpload} />
          </div>
        </CardContent>
      </Card>

      <Card>
        <CardHeader><CardTitle className="text-lg">Profile Information</CardTitle></CardHeader>
        <CardContent className="flex flex-col gap-4">
          <div className="grid gap-4 sm:grid-cols-2">
            <div className="flex flex-col gap-1.5">
              <Label htmlFor="profile-first">First Name</Label>
              <Input id="profile-first" placeholder="Jane" value={form.first_name} onChange={(e) => setForm({ ...form, first_name: e.target.value })} />
            </div>
            <div className="flex flex-col gap-1.5">
              <Label htmlFor="profile-last">Last Name</Label>
              <Input id="profile-last" placeholder="Doe" value={form.last_name} onChange={(e) => setForm({ ...form, last_name: e.target.value })} />
            </div>
          </div>
          <div className="flex flex-col gap-1.5">
            <Label htmlFor="profile-email">Email</Label>
            <Input id="profile-email" value={user.email ?? ''} disabled readOnly />
            <span className="text-xs text-muted-foreground">Email cannot be changed</span>
          </div>
          <div className="flex flex-col gap-1.5">
            <Label htmlFor="profile-zone">Home Time Zone</Label>
            <NativeSelect id="profile-zone" value={form.home_timezone} onChange={(e) => setForm({ ...form, home_timezone: e.target.value })}>
              <option value="">Use my computer&apos;s time zone ({ownZone})</option>
              {zones.map((zone) => <option key={zone} value={zone}>{zone}</option>)}
            </NativeSelect>
            <span className="text-xs text-muted-foreground">Used by the Tourvane hero&apos;s HOME clock so you can see your local time while on the road.</span>
          </div>
          <Button className="self-start" disabled={saving} onClick={() => void save()}>{saving ? 'Saving...' : 'Save Changes'}</Button>
        </CardContent>
      </Card>

      {!isNativeMobile() && <EmailConnectionCard currentUser={{ id: String(user.id), email: user.email, role: user.role }} lightMode={lightMode} />}

      <Card>
        <CardHeader><CardTitle className="text-lg">Password &amp; Security</CardTitle></CardHeader>
        <CardContent className="flex flex-col gap-4">
          <p className="text-sm text-muted-foreground">To reset your password, use the &quot;Forgot Password&quot; option on the login page.</p>
          <div className="flex flex-wrap gap-3">
            <Button variant="secondary" onClick={() => void auth.logout()}>Sign Out</Button>
            <Button variant="destructive" onClick={() => void deleteAccount()}>Delete Account</Button>
          </div>
        </CardContent>
      </Card>

      <Card>
        <CardHeader><CardTitle className="text-lg">Account Information</CardTitle></CardHeader>
        <CardContent className="grid gap-3 text-sm sm:grid-cols-3">
          <div><p className="text-muted-foreground">Role</p><p className="font-medium">{user.role}</p></div>
          <div><p className="text-muted-foreground">Status</p><p className="font-medium">{user.status || 'Active'}</p></div>
          <div><p className="text-muted-foreground">Member Since</p><p className="font-medium">{created && !Number.isNaN(created.getTime()) ? created.toLocaleDateString() : 'N/A'}</p></div>
        </CardContent>
      </Card>

      {isNativeMobile() && <NotificationsCard userId={String(user.id)} digestEnabled={user.morning_digest_enabled as boolean | null | undefined} />}
    </PageColumn>
  );
}
