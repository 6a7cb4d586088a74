// Stored files as the feature tests reach them: an object's authenticated address as the pages record it, and
// whether a user may download and sign it.

/** The address an upload records for an object of the "uploads" bucket. */
export const objectAddress = (path) =>
  `http://127.0.0.1/storage/v1/object/authenticated/uploads/${path.split('/').map(encodeURIComponent).join('/')}`;

/** [may download, may sign] the object at `path` of the "uploads" bucket, as `user`. */
export async function readable(user, path) {
  const bucket = user.client.storage.from('uploads');
  const [download, signed] = await Promise.all([bucket.download(path), bucket.createSignedUrl(path, 60)]);
  return [download.error === null, signed.error === null];
}
