// Names of stored files. Every name carries a random part: a name another account could guess is a name it
// could claim in a record of its own before the file is stored there.

/** The random part of a stored file's name (32 hexadecimal digits). */
export function unguessablePart(): string {
  return crypto.randomUUID().replace(/-/g, '');
}

/** A stored file's name in a folder: the time, an unguessable part and the file's own name. */
export function storedFileName(folder: string, name: string, nowMs = Date.now(), random = unguessablePart()): string {
  return folder + nowMs + '-' + random + '-' + name;
}

