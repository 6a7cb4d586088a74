// Dragging files over a page's drop zone and dropping them, through the page's own drag events (the
// files are built inside the page, as a real drop hands them over).

/** A DataTransfer in the page holding `files` ({name, type, bytes}). */
export async function transferOf(page, files) {
  return page.evaluateHandle((list) => {
    const data = new globalThis.DataTransfer();
    for (const file of list) data.items.add(new File([Uint8Array.from(atob(file.base64), (c) => c.charCodeAt(0))], file.name, { type: file.type }));
    return data;
  }, files.map((file) => ({ name: file.name, type: file.type ?? '', base64: Buffer.from(file.bytes).toString('base64') })));
}

/** Drags `files` over `zone` and leaves them there (the zone shows its dragging state); answers the transfer. */
export async function dragOver(page, zone, files) {
  const transfer = await transferOf(page, files);
  await zone.dispatchEvent('dragenter', { dataTransfer: transfer });
  await zone.dispatchEvent('dragover', { dataTransfer: transfer });
  return transfer;
}

/** Drags `files` over `zone` and drops them. */
export async function dropFiles(page, zone, files) {
  const transfer = await dragOver(page, zone, files);
  await zone.dispatchEvent('drop', { dataTransfer: transfer });
}
