// The default scenario of a tour has one id everywhere: a name-based (version 5) UUID of the tour id, so every
// writer — the budget page on any device, tour creation — makes the same record instead of a second default.

// The namespace of default-scenario ids (a fixed random UUID of this application).
const DEFAULT_SCENARIO_NAMESPACE = '6f1c2a4e-9b7d-4e3a-8c55-2d9e7b41a0f3';

function uuidBytes(uuid: string): Uint8Array {
  const hex = uuid.replace(/-/g, '');
  return Uint8Array.from({ length: 16 }, (_, i) => parseInt(hex.slice(i * 2, i * 2 + 2), 16));
}

function formatUuid(bytes: Uint8Array): string {
  const hex = Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20, 32)}`;
}

/** The version 5 UUID of `name` in `namespace` (SHA-1 of namespace and name, version and variant bits set). */
export async function nameBasedUuid(namespace: string, name: string): Promise<string> {
  const nameBytes = new TextEncoder().encode(name);
  const input = new Uint8Array(16 + nameBytes.length);
  input.set(uuidBytes(namespace), 0);
  input.set(nameBytes, 16);
  const hash = new Uint8Array(await crypto.subtle.digest('SHA-1', input)).slice(0, 16);
  hash[6] = (hash[6] & 0x0f) | 0x50;
  hash[8] = (hash[8] & 0x3f) | 0x80;
  return formatUuid(hash);
}

export function defaultScenarioId(tourId: string): Promise<string> {
  return nameBasedUuid(DEFAULT_SCENARIO_NAMESPACE, tourId);
}
