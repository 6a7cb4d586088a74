// A TrueType font cut down to the characters one document prints. Our PDFs embed DejaVu Sans and, for
// Chinese, Japanese and Korean text, Droid Sans Fallback (4 MB, 30,000 glyphs); handing those whole to jsPDF
// made it parse every glyph name, width and cmap entry and write whole tables into each file, for every face
// registered. The subset keeps only the glyphs of the asked characters (and the parts of composite glyphs),
// with the tables jsPDF reads: head, hhea, maxp, OS/2, name, post (format 3), cmap (one Unicode BMP subtable,
// format 4, the only form jsPDF reads), hmtx, loca (long) and glyf.

const KEPT_AS_IS = ['OS/2', 'name'];

interface Table {
  offset: number;
  length: number;
}

function tableDirectory(view: DataView): Map<string, Table> {
  const tables = new Map<string, Table>();
  const count = view.getUint16(4);
  for (let i = 0; i < count; i++) {
    const at = 12 + i * 16;
    const tag = String.fromCharCode(view.getUint8(at), view.getUint8(at + 1), view.getUint8(at + 2), view.getUint8(at + 3));
    tables.set(tag, { offset: view.getUint32(at + 8), length: view.getUint32(at + 12) });
  }
  return tables;
}

function required(tables: Map<string, Table>, tag: string): Table {
  const table = tables.get(tag);
  if (!table) throw new Error('Not a TrueType font with outlines: no ' + tag + ' table');
  return table;
}

/** The glyph of each asked code point, from the font's best Unicode cmap subtable (format 12 or 4). */
function glyphsOfCodePoints(view: DataView, cmap: Table, codePoints: readonly number[]): Map<number, number> {
  const found = new Map<number, number>();
  const count = view.getUint16(cmap.offset + 2);
  let format4 = -1;
  let format12 = -1;
  for (let i = 0; i < count; i++) {
    const at = cmap.offset + 4 + i * 8;
    const platform = view.getUint16(at);
    const encoding = view.getUint16(at + 2);
    const sub = cmap.offset + view.getUint32(at + 4);
    const format = view.getUint16(sub);
    const unicode = platform === 0 || (platform === 3 && (encoding === 1 || encoding === 10));
    if (unicode && format === 12) format12 = sub;
    if (unicode && format === 4 && format4 < 0) format4 = sub;
  }
  if (format12 >= 0) {
    const groups = view.getUint32(format12 + 12);
    for (const cp of codePoints) {
      let low = 0;
      let high = groups - 1;
      while (low <= high) {
        const mid = (low + high) >> 1;
        const at = format12 + 16 + mid * 12;
        const start = view.getUint32(at);
        const end = view.getUint32(at + 4);
        if (cp < start) high = mid - 1;
        else if (cp > end) low = mid + 1;
        else {
          const glyph = view.getUint32(at + 8) + (cp - start);
          if (glyph) found.set(cp, glyph);
          break;
        }
      }
    }
    return found;
  }
  if (format4 < 0) throw new Error('The font has no Unicode cmap');
  const segments = view.getUint16(format4 + 6) / 2;
  const ends = format4 + 14;
  const starts = ends + segments * 2 + 2;
  const deltas = starts + segments * 2;
  const rangeOffsets = deltas + segments * 2;
  for (const cp of codePoints) {
    if (cp > 0xffff) continue;
    let low = 0;
    let high = segments - 1;
    while (low < high) {
      const mid = (low + high) >> 1;
      if (view.getUint16(ends + mid * 2) < cp) low = mid + 1;
      else high = mid;
    }
    const start = view.getUint16(starts + low * 2);
    if (cp < start || cp > view.getUint16(ends + low * 2)) continue;
    const delta = view.getInt16(deltas + low * 2);
    const rangeOffset = view.getUint16(rangeOffsets + low * 2);
    let glyph: number;
    if (rangeOffset === 0) glyph = (cp + delta) & 0xffff;
    else {
      const raw = view.getUint16(rangeOffsets + low * 2 + rangeOffset + (cp - start) * 2);
      glyph = raw === 0 ? 0 : (raw + delta) & 0xffff;
    }
    if (glyph) found.set(cp, glyph);
  }
  return found;
}

// Composite glyph flags.
const ARGS_ARE_WORDS = 0x0001;
const HAS_SCALE = 0x0008;
const MORE_COMPONENTS = 0x0020;
const HAS_X_AND_Y_SCALE = 0x0040;
const HAS_TWO_BY_TWO = 0x0080;

/** Where each component's glyph index sits in a composite glyph's data (offsets from the glyph's start). */
function componentIndexOffsets(view: DataView, start: number, length: number): number[] {
  if (length < 10 || view.getInt16(start) >= 0) return [];
  const offsets: number[] = [];
  let at = start + 10;
  for (;;) {
    const flags = view.getUint16(at);
    offsets.push(at + 2 - start);
    at += 4 + (flags & ARGS_ARE_WORDS ? 4 : 2);
    if (flags & HAS_SCALE) at += 2;
    else if (flags & HAS_X_AND_Y_SCALE) at += 4;
    else if (flags & HAS_TWO_BY_TWO) at += 8;
    if (!(flags & MORE_COMPONENTS)) return offsets;
  }
}

function checksum(bytes: Uint8Array): number {
  const padded = new Uint8Array((bytes.length + 3) & ~3);
  padded.set(bytes);
  const view = new DataView(padded.buffer);
  let sum = 0;
  for (let i = 0; i < padded.length; i += 4) sum = (sum + view.getUint32(i)) >>> 0;
  return sum;
}

/** A format 4 cmap with one Unicode BMP subtable mapping each code point to its new glyph. */
function cmapTable(mapping: ReadonlyArray<[number, number]>): Uint8Array {
  // Runs of consecutive code points with consecutive glyphs share a segment; 0xFFFF closes the table.
  const segments: Array<{ start: number; end: number; glyph: number }> = [];
  for (const [cp, glyph] of mapping) {
    if (cp >= 0xffff) continue;
    const last = segments[segments.length - 1];
    if (last && cp === last.end + 1 && glyph === last.glyph + (cp - last.start)) last.end = cp;
    else segments.push({ start: cp, end: cp, glyph });
  }
  segments.push({ start: 0xffff, end: 0xffff, glyph: 0 });
  const count = segments.length;
  const subLength = 16 + count * 8;
  const bytes = new Uint8Array(12 + subLength);
  const view = new DataView(bytes.buffer);
  view.setUint16(2, 1);
  view.setUint16(4, 3);
  view.setUint16(6, 1);
  view.setUint32(8, 12);
  const sub = 12;
  const search = 2 ** Math.floor(Math.log2(count));
  view.setUint16(sub, 4);
  view.setUint16(sub + 2, subLength);
  view.setUint16(sub + 6, count * 2);
  view.setUint16(sub + 8, search * 2);
  view.setUint16(sub + 10, Math.log2(search));
  view.setUint16(sub + 12, (count - search) * 2);
  segments.forEach((segment, i) => {
    view.setUint16(sub + 14 + i * 2, segment.end);
    view.setUint16(sub + 16 + count * 2 + i * 2, segment.start);
    view.setUint16(sub + 16 + count * 4 + i * 2, segment.start === 0xffff ? 1 : (segment.glyph - segment.start) & 0xffff);
  });
  return bytes;
}

/** The code points of `text`, each once, in ascending order. */
export function codePointsOf(text: string): number[] {
  const points = new Set<number>();
  for (const char of text) points.add(char.codePointAt(0) ?? 0);
  return [...points].sort((a, b) => a - b);
}

/**
 * `font` (a TrueType file) with only the glyphs of `codePoints` (ascending; those the font lacks are left
 * out) and the glyph 0 it draws for anything else.
 */
export function subsetTrueType(font: Uint8Array, codePoints: readonly number[]): Uint8Array {
  const view = new DataView(font.buffer, font.byteOffset, font.byteLength);
  const tables = tableDirectory(view);
  const head = required(tables, 'head');
  const hhea = required(tables, 'hhea');
  const maxp = required(tables, 'maxp');
  const hmtx = required(tables, 'hmtx');
  const loca = required(tables, 'loca');
  const glyf = required(tables, 'glyf');
  const longLoca = view.getInt16(head.offset + 50) === 1;
  const glyphCount = view.getUint16(maxp.offset + 4);
  const metricsCount = view.getUint16(hhea.offset + 34);
  const glyphAt = (glyph: number) => {
    const at = (n: number) => (longLoca ? view.getUint32(loca.offset + n * 4) : view.getUint16(loca.offset + n * 2) * 2);
    return { start: glyf.offset + at(glyph), length: at(glyph + 1) - at(glyph) };
  };

  // The glyphs kept: .notdef, those of the characters in code-point order, then the parts of composites.
  const byCodePoint = glyphsOfCodePoints(view, required(tables, 'cmap'), codePoints);
  const kept: number[] = [0];
  const newIndex = new Map<number, number>([[0, 0]]);
  const keep = (glyph: number) => {
    if (glyph >= glyphCount || newIndex.has(glyph)) return;
    newIndex.set(glyph, kept.length);
    kept.push(glyph);
  };
  for (const glyph of byCodePoint.values()) keep(glyph);
  for (let i = 0; i < kept.length; i++) {
    const { start, length } = glyphAt(kept[i]);
    for (const offset of componentIndexOffsets(view, start, length)) keep(view.getUint16(start + offset));
  }

  // glyf and loca (long offsets), each glyph padded to 4 bytes, component indices renumbered.
  const glyphData = kept.map((glyph) => {
    const { start, length } = glyphAt(glyph);
    const data = new Uint8Array(length + ((4 - (length % 4)) % 4));
    data.set(font.subarray(start, start + length));
    const dataView = new DataView(data.buffer);
    for (const offset of componentIndexOffsets(view, start, length)) dataView.setUint16(offset, newIndex.get(view.getUint16(start + offset)) ?? 0);
    return data;
  });
  const newGlyf = new Uint8Array(glyphData.reduce((sum, data) => sum + data.length, 0));
  const newLoca = new Uint8Array((kept.length + 1) * 4);
  const locaView = new DataView(newLoca.buffer);
  let at = 0;
  glyphData.forEach((data, i) => {
    locaView.setUint32(i * 4, at);
    newGlyf.set(data, at);
    at += data.length;
  });
  locaView.setUint32(kept.length * 4, at);

  // hmtx: one full metric per kept glyph (fonts may share the last advance among trailing glyphs).
  const newHmtx = new Uint8Array(kept.length * 4);
  const hmtxView = new DataView(newHmtx.buffer);
  kept.forEach((glyph, i) => {
    const advance = view.getUint16(hmtx.offset + Math.min(glyph, metricsCount - 1) * 4);
    const bearing = glyph < metricsCount ? view.getInt16(hmtx.offset + glyph * 4 + 2) : view.getInt16(hmtx.offset + metricsCount * 4 + (glyph - metricsCount) * 2);
    hmtxView.setUint16(i * 4, advance);
    hmtxView.setInt16(i * 4 + 2, bearing);
  });

  const copy = (table: Table, length = table.length) => font.slice(table.offset, table.offset + length);
  const newHead = copy(head);
  new DataView(newHead.buffer).setUint32(8, 0);
  new DataView(newHead.buffer).setInt16(50, 1);
  const newHhea = copy(hhea);
  new DataView(newHhea.buffer).setUint16(34, kept.length);
  const newMaxp = copy(maxp);
  new DataView(newMaxp.buffer).setUint16(4, kept.length);
  const post = tables.get('post');
  const newPost = new Uint8Array(32);
  if (post) newPost.set(font.subarray(post.offset, post.offset + Math.min(32, post.length)));
  new DataView(newPost.buffer).setUint32(0, 0x00030000);

  const mapping = [...byCodePoint].map(([cp, glyph]) => [cp, newIndex.get(glyph) ?? 0] as [number, number]);
  const out = new Map<string, Uint8Array>([
    ['cmap', cmapTable(mapping)],
    ['glyf', newGlyf],
    ['head', newHead],
    ['hhea', newHhea],
    ['hmtx', newHmtx],
    ['loca', newLoca],
    ['maxp', newMaxp],
    ['post', newPost],
  ]);
  for (const tag of KEPT_AS_IS) {
    const table = tables.get(tag);
    if (table) out.set(tag, copy(table));
  }
  return assemble(out);
}

/** A font file of `tables`: the directory (tags in order), then each table at a 4-byte boundary. */
function assemble(tables: Map<string, Uint8Array>): Uint8Array {
  const tags = [...tables.keys()].sort();
  const directoryLength = 12 + tags.length * 16;
  const total = tags.reduce((sum, tag) => sum + ((tables.get(tag)!.length + 3) & ~3), directoryLength);
  const bytes = new Uint8Array(total);
  const view = new DataView(bytes.buffer);
  const search = 2 ** Math.floor(Math.log2(tags.length));
  view.setUint32(0, 0x00010000);
  view.setUint16(4, tags.length);
  view.setUint16(6, search * 16);
  view.setUint16(8, Math.log2(search));
  view.setUint16(10, tags.length * 16 - search * 16);
  let offset = directoryLength;
  tags.forEach((tag, i) => {
    const data = tables.get(tag)!;
    const at = 12 + i * 16;
    for (let c = 0; c < 4; c++) view.setUint8(at + c, tag.charCodeAt(c));
    view.setUint32(at + 4, checksum(data));
    view.setUint32(at + 8, offset);
    view.setUint32(at + 12, data.length);
    bytes.set(data, offset);
    offset += (data.length + 3) & ~3;
  });
  return bytes;
}
