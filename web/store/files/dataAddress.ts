// A file as a data address ("data:" + type + ";base64," + content) and back: the upload queue keeps whole files
// as text so that both stores hold them the same way.
import { base64ToBytes, bytesToBase64 } from '../bytes';

export async function fileToDataAddress(file: Blob): Promise<string> {
  const bytes = new Uint8Array(await file.arrayBuffer());
  return 'data:' + file.type + ';base64,' + bytesToBase64(bytes);
}

/** The bytes of a base64 data address; throws on anything else, so a damaged row fails visibly. */
export function dataAddressBytes(address: string): Uint8Array<ArrayBuffer> {
  const match = /^data:[^,]*;base64,/.exec(address);
  if (!match) throw new Error('The queued file is not a base64 data address');
  return base64ToBytes(address.slice(match[0].length)) as Uint8Array<ArrayBuffer>;
}

export function dataAddressToFile(address: string, name: string, type: string): File {
  return new File([dataAddressBytes(address)], name, { type });
}
