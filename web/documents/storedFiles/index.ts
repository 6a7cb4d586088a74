// Stored files: reading references, signed links and stored pictures.
export { parseStorageUrl, parseShortStorageUrl, isBarePath, type StorageLocation } from '../../backend/storedFiles/storageAddress';
export { getSignedStorageUrl, SIGNED_URL_SECONDS, UNRECOGNISED_FILE_URL_MESSAGE } from '../../backend/storedFiles/signedUrls';
export { resolveStorageImage } from '../../backend/storedFiles/resolveStorageImage';
export { StorageImage, type StorageImageProps } from '../../backend/storedFiles/StorageImage';
export { openFile, opensWithDefaultApplication } from './openFile';
export { viewableAddress, useViewableAddress, type ViewableAddress } from './pdfView';
