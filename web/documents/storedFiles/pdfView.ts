// Stored files are served sandboxed, so that nothing a user stored ever runs with an origin that holds a
// session; a browser's PDF viewer may refuse to open in a sandboxed document. A stored PDF is therefore shown
// from its bytes: fetched, and given to the viewer as an address of the page's own under the type
// application/pdf (the viewer runs apart from the page, its script never with the page's origin). Only a
// file the server answers as exactly application/pdf is shown so; anything else keeps its own address.
import { useEffect, useState } from 'react';

export interface ViewableAddress {
  address: string;
  /** Frees the bytes held for the address (nothing for a stored address). */
  release: () => void;
}

const asItIs = (address: string): ViewableAddress => ({ address, release: () => undefined });

/** The address under which a browser shows a stored file: a PDF from its bytes, anything else as it is. */
export async function viewableAddress(address: string): Promise<ViewableAddress> {
  if (!/^https?:\/\//i.test(address)) return asItIs(address);
  try {
    const response = await fetch(address);
    const type = (response.headers.get('content-type') ?? '').trim().toLowerCase();
    if (!response.ok || type !== 'application/pdf') {
      await response.body?.cancel();
      return asItIs(address);
    }
    const local = URL.createObjectURL(new Blob([await response.arrayBuffer()], { type: 'application/pdf' }));
    return { address: local, release: () => URL.revokeObjectURL(local) };
  } catch (error) {
    console.warn('[openFile] Could not read the file to show it:', error);
    return asItIs(address);
  }
}

/** `viewableAddress` for a page: undefined while it is read, freed when the page leaves or the link changes. */
export function useViewableAddress(address: string | null | undefined): string | null | undefined {
  const [shown, setShown] = useState<{ from: string; address: string } | null>(null);
  useEffect(() => {
    if (!address) return;
    let live = true;
    let held: ViewableAddress | null = null;
    void viewableAddress(address).then((viewable) => {
      if (!live) return viewable.release();
      held = viewable;
      setShown({ from: address, address: viewable.address });
    });
    return () => {
      live = false;
      held?.release();
    };
  }, [address]);
  if (!address) return address;
  return shown?.from === address ? shown.address : undefined;
}
