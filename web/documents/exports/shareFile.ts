// Handing a produced file to the system's share sheet where it takes files; elsewhere (the desktop program, most
// browsers on computers) the file is saved instead, as the export would save it.

/** The share-sheet part of `navigator` this needs (tests hand in their own). */
export interface FileSharer {
  canShare?: (data: ShareData) => boolean;
  share?: (data: ShareData) => Promise<void>;
}

export type ShareOutcome = 'shared' | 'cancelled' | 'saved' | 'not saved';

/**
 * Shares `file` with `title` and `text` when the share sheet accepts files, else runs `save`. A share the user
 * dismisses answers "cancelled" and is otherwise silent; any other failure of the share sheet is thrown.
 */
export async function shareOrSave(
  file: File,
  words: { title: string; text: string },
  save: () => Promise<boolean>,
  sharer: FileSharer | undefined = globalThis.navigator,
): Promise<ShareOutcome> {
  const data: ShareData = { files: [file], title: words.title, text: words.text };
  if (!sharer?.share || !sharer.canShare?.(data)) return (await save()) ? 'saved' : 'not saved';
  try {
    await sharer.share(data);
    return 'shared';
  } catch (error) {
    if (error instanceof Error && error.name === 'AbortError') return 'cancelled';
    throw error;
  }
}
