// Stored files: reading references, signed links and stored pictures.
export { parseStorageUrl, parseShortStorageUrl, isBarePath, type StorageLocation } from './storageAddress';
export { getSignedStorageUrl, SIGNED_URL_SECONDS, UNRECOGNISED_FILE_URL_MESSAGE } from './signedUrls';
export { resolveStorageImage } from './resolveStorageImage';
export { StorageImage, type StorageImageProps } from './StorageImage';
export { openFile, opensWithDefaultApplication } from './openFile';
export { viewableAddress, useViewableAddress, type ViewableAddress } from './pdfView';
