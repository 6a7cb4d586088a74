// Route lines arrive in the flexible-polyline encoding: URL-safe base-64 characters carrying
// variable-length integers (five bits each, least significant group first, the sixth bit saying more
// follow). First the format version, then a header (precision in the low four bits, the kind of third
// dimension in the next three), then zig-zag deltas of latitude, longitude and, when present, the third value.
const ALPHABET = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_';

function unsignedValues(text: string): number[] {
  const values: number[] = [];
  let value = 0;
  let shift = 0;
  for (const character of text) {
    const digit = ALPHABET.indexOf(character);
    if (digit < 0) {
      // An unknown character ends the integer under way.
      if (shift > 0) values.push(value);
      value = 0;
      shift = 0;
      continue;
    }
    value += (digit & 0x1f) * 2 ** shift;
    if (digit & 0x20) {
      shift += 5;
    } else {
      values.push(value);
      value = 0;
      shift = 0;
    }
  }
  return values;
}

const signed = (value: number) => (value % 2 === 1 ? -(value + 1) / 2 : value / 2);

/** The [latitude, longitude] points of an encoded line; [] for an empty or unreadable text. */
export function decodeFlexiblePolyline(text: unknown): [number, number][] {
  if (typeof text !== 'string' || !text) return [];
  const [, header, ...deltas] = unsignedValues(text);
  if (header === undefined) return [];
  const factor = 10 ** (header & 0x0f);
  const stride = Math.floor(header / 16) % 8 === 0 ? 2 : 3;
  const points: [number, number][] = [];
  let lat = 0;
  let lng = 0;
  for (let index = 0; index + 1 < deltas.length; index += stride) {
    lat += signed(deltas[index] as number);
    lng += signed(deltas[index + 1] as number);
    points.push([lat / factor, lng / factor]);
  }
  return points;
}
