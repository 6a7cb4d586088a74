// A plain browser download through a temporary link.

export const OBJECT_URL_RELEASE_MS = 1000;

export function downloadBlob(blob: Blob, fileName: string): void {
  const address = URL.createObjectURL(blob);
  const link = document.createElement('a');
  link.href = address;
  link.download = fileName;
  link.style.display = 'none';
  document.body.appendChild(link);
  link.click();
  link.remove();
  // Some engines start reading the address only after the click handler returns.
  setTimeout(() => URL.revokeObjectURL(address), OBJECT_URL_RELEASE_MS);
}
