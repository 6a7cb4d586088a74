// A profile picture taken with the mobile shell's camera or picked from the device's library: 512 × 512 at
// JPEG quality 80, handed back as a file for the same upload as a picked file.
import { cameraPlugin, type CameraPlugin, type PhotoSource } from '../../foundation/native/cameraPlugin';
import { base64ToBytes } from '../../store/bytes';

export const PROFILE_PHOTO_OPTIONS = { width: 512, height: 512, quality: 80, resultType: 'base64' } as const;

/** The photo as a file, or null when the user cancelled; other failures are thrown. */
export async function takeProfilePhoto(source: PhotoSource, camera: CameraPlugin | null = cameraPlugin()): Promise<File | null> {
  if (!camera) throw new Error('the shell has no camera');
  let photo: { base64String?: string; format?: string };
  try {
    photo = await camera.getPhoto({ ...PROFILE_PHOTO_OPTIONS, source });
  } catch (error) {
    if (error instanceof Error && /cancel/i.test(error.message)) return null;
    throw error;
  }
  if (!photo.base64String) return null;
  const format = (photo.format || 'jpeg').toLowerCase();
  const bytes = base64ToBytes(photo.base64String);
  return new File([bytes as Uint8Array<ArrayBuffer>], 'profile-photo.' + (format === 'jpeg' ? 'jpg' : format), { type: 'image/' + format });
}
