// The mobile shell's camera: a photo taken now or picked from the device's library. The shell exposes it as
// the plug-in "Camera"; the desktop program and a browser have none (a file input serves there).
import { mobilePlugin } from '../platform';

export const CAMERA_PLUGIN_NAME = 'Camera';

export type PhotoSource = 'CAMERA' | 'PHOTOS';

export interface PhotoOptions {
  source: PhotoSource;
  /** JPEG quality, 0 to 100. */
  quality: number;
  width: number;
  height: number;
  resultType: 'base64';
}

export interface CameraPlugin {
  /** The photo as base64 text with its format ("jpeg", "png"); rejects when the user cancels. */
  getPhoto(options: PhotoOptions): Promise<{ base64String?: string; format?: string }>;
}

export function cameraPlugin(): CameraPlugin | null {
  return mobilePlugin<CameraPlugin>(CAMERA_PLUGIN_NAME);
}
