// The controls that give the profile a new picture: the camera icon over the avatar that picks an image file,
// or, inside the native mobile shell, "Camera" and "Library", which take a 512 × 512 photo.
import { Camera, Image as ImageIcon } from 'lucide-react';
import { useRef } from 'react';
import type { PhotoSource } from '../../foundation/native/cameraPlugin';
import { isNativeMobile } from '../../foundation/platform';
import { Button } from '../../foundation/ui/button';
import { Spinner } from '../../foundation/ui/spinner';
import { takeProfilePhoto } from './profilePhoto';

export interface ProfilePictureButtonsProps {
  uploading: boolean;
  onFile: (file: File) => void;
  onFailure: (error: unknown) => void;
}

/** The icon over the avatar (off the mobile shell). */
export function PictureFileButton({ uploading, onFile }: Omit<ProfilePictureButtonsProps, 'onFailure'>) {
  const input = useRef<HTMLInputElement>(null);
  if (isNativeMobile()) return null;
  return (
    <>
      <button type="button" aria-label="Upload photo" disabled={uploading} onClick={() => input.current?.click()}
        className="absolute -bottom-1 -right-1 flex h-8 w-8 items-center justify-center rounded-full border border-border bg-surface-raised text-foreground">
        {uploading ? <Spinner className="h-4 w-4" /> : <Camera className="h-4 w-4" aria-hidden />}
      </button>
      <input
        ref={input}
        type="file"
        accept="image/*"
        className="hidden"
        onChange={(event) => {
          const file = event.target.files?.[0];
          event.target.value = '';
          if (file) onFile(file);
        }}
      />
    </>
  );
}

/** "Camera" and "Library" (inside the mobile shell only). */
export function PicturePhotoButtons({ uploading, onFile, onFailure }: ProfilePictureButtonsProps) {
  if (!isNativeMobile()) return null;
  const take = (source: PhotoSource) =>
    void takeProfilePhoto(source).then((file) => file && onFile(file), onFailure);
  return (
    <div className="mt-2 flex gap-2">
      <Button type="button" size="sm" variant="secondary" disabled={uploading} onClick={() => take('CAMERA')}>
        {uploading ? <Spinner className="h-4 w-4" /> : <Camera className="h-4 w-4" aria-hidden />}
        Camera
      </Button>
      <Button type="button" size="sm" variant="secondary" disabled={uploading} onClick={() => take('PHOTOS')}>
        <ImageIcon className="h-4 w-4" aria-hidden />
        Library
      </Button>
    </div>
  );
}
