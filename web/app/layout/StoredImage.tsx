// A stored picture (avatar, logo) through the backend's stored-image component, which signs private
// files and keeps them in the image cache for offline use. That component reaches the local store and
// the backend client, so it is loaded on first use rather than with the main script.
import { lazy, Suspense } from 'react';
import type { StorageImageProps } from '../../backend/storedFiles/StorageImage';

const StorageImage = lazy(() => import('../../backend/storedFiles/StorageImage').then((module) => ({ default: module.StorageImage })));

/** Draws nothing until the picture is resolved, and nothing when it cannot be had. */
export function StoredImage(props: StorageImageProps) {
  return (
    <Suspense fallback={null}>
      <StorageImage {...props} />
    </Suspense>
  );
}

/** A stored-picture reference worth resolving: any non-empty text (web, storage, bare path, data or blob address). */
export function storedImageReference(value: unknown): string | null {
  return typeof value === 'string' && value.trim() ? value.trim() : null;
}
