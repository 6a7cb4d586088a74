// Draws the stage-plot icon library: top-view drawings made of simple vector shapes, written as PNGs
// (256 px on the longer side) with the manifest the editor reads. Run from web/:
//   node scripts/drawStagePlotIcons.mjs
// The generated files under public/stageplot-icons/ are committed; run again after changing a drawing.
import { Resvg } from '@resvg/resvg-js';
import fs from 'node:fs';
import path from 'node:path';

const OUT = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../public/stageplot-icons');
const INK = '#1F2933';
const WOOD = '#B7791F';
const METAL = '#9CA3AF';
const CLOTH = '#4B5563';
const SKIN = '#F3F4F6';
const ACCENT = '#2563EB';

// ---------------------------------------------------------------- shape helpers (SVG text)
const rect = (x, y, w, h, fill, r = 6, stroke = INK, sw = 4) =>
  `<rect x="${x}" y="${y}" width="${w}" height="${h}" rx="${r}" fill="${fill}" stroke="${stroke}" stroke-width="${sw}"/>`;
const circle = (cx, cy, r, fill, stroke = INK, sw = 4) => `<circle cx="${cx}" cy="${cy}" r="${r}" fill="${fill}" stroke="${stroke}" stroke-width="${sw}"/>`;
const ellipse = (cx, cy, rx, ry, fill, stroke = INK, sw = 4) =>
  `<ellipse cx="${cx}" cy="${cy}" rx="${rx}" ry="${ry}" fill="${fill}" stroke="${stroke}" stroke-width="${sw}"/>`;
const line = (x1, y1, x2, y2, stroke = INK, sw = 4) => `<line x1="${x1}" y1="${y1}" x2="${x2}" y2="${y2}" stroke="${stroke}" stroke-width="${sw}" stroke-linecap="round"/>`;
const poly = (points, fill, stroke = INK, sw = 4) => `<polygon points="${points.map((p) => p.join(',')).join(' ')}" fill="${fill}" stroke="${stroke}" stroke-width="${sw}" stroke-linejoin="round"/>`;
const text = (x, y, size, body, fill = '#FFFFFF') =>
  `<text x="${x}" y="${y}" font-family="DejaVu Sans, Arial, sans-serif" font-weight="bold" font-size="${size}" fill="${fill}" text-anchor="middle" dominant-baseline="middle">${body}</text>`;

function speakers(x, y, w, h, cols, rows, fill = '#111827') {
  const parts = [];
  const cw = w / cols;
  const ch = h / rows;
  const r = Math.min(cw, ch) * 0.38;
  for (let i = 0; i < cols; i++) for (let j = 0; j < rows; j++) {
    parts.push(circle(x + cw * (i + 0.5), y + ch * (j + 0.5), r, fill, METAL, 3));
    parts.push(circle(x + cw * (i + 0.5), y + ch * (j + 0.5), r * 0.3, METAL, METAL, 1));
  }
  return parts.join('');
}

// A cabinet seen from above, its front (speaker side) facing the audience at the bottom.
const cabinet = (w, h, cols, rows, badge) => ({
  w, h,
  body: rect(4, 4, w - 8, h - 8, '#374151') + speakers(14, 14, w - 28, h - 28, cols, rows) + (badge ? text(w / 2, h - 18, 18, badge, '#FCD34D') : ''),
});

const drum = (cx, cy, r) => circle(cx, cy, r, SKIN) + circle(cx, cy, r * 0.82, 'none', METAL, 3);
const cymbal = (cx, cy, r) => circle(cx, cy, r, '#FBBF24', '#92400E', 3) + circle(cx, cy, r * 0.18, '#92400E', '#92400E', 1);

function kit(variant) {
  const parts = [
    ellipse(128, 150, 46, 34, SKIN) + ellipse(128, 150, 36, 26, 'none', METAL, 3), // kick
    drum(72, 176, 24), // snare
    drum(104, 96, 20),
    drum(152, 96, 20),
    drum(190, 178, 30), // floor tom
    cymbal(40, 128, 26), // hats
    cymbal(70, 54, 32),
    cymbal(196, 60, 36),
    circle(128, 222, 16, CLOTH), // throne
  ];
  if (variant === 2) parts.push(drum(222, 128, 22), cymbal(232, 218, 20));
  return { w: 256, h: 240, body: parts.join('') };
}

function guitarBody(w, h, bodyFill, neckLength, waist = 0.8, heads = 6) {
  const cx = w / 2;
  const bodyTop = neckLength;
  const bh = h - bodyTop - 8;
  const upper = ellipse(cx, bodyTop + bh * 0.3, w * 0.32 * waist, bh * 0.3, bodyFill);
  const lower = ellipse(cx, bodyTop + bh * 0.68, w * 0.42, bh * 0.32, bodyFill);
  const neck = rect(cx - 9, 16, 18, bodyTop + bh * 0.2, '#78350F', 3);
  const head = rect(cx - 14, 4, 28, 26, '#78350F', 4);
  const pegs = Array.from({ length: heads }, (_, i) => circle(cx + (i % 2 ? 17 : -17), 10 + Math.floor(i / 2) * 8, 3, METAL, INK, 1)).join('');
  return neck + head + pegs + lower + upper + circle(cx, bodyTop + bh * 0.55, w * 0.09, '#111827', INK, 2);
}

const guitar = (fill) => ({ w: 120, h: 256, body: guitarBody(120, 256, fill, 100) });

function keyboard(w, h, octaves, panel = '#111827') {
  const keysY = h * 0.42;
  const white = (w - 24) / (octaves * 7);
  const parts = [rect(4, 4, w - 8, h - 8, panel), rect(12, keysY, w - 24, h - keysY - 12, '#FFFFFF', 2, INK, 2)];
  for (let i = 1; i < octaves * 7; i++) parts.push(line(12 + i * white, keysY, 12 + i * white, h - 12, INK, 1.5));
  for (let i = 0; i < octaves * 7; i++) {
    if ([0, 1, 3, 4, 5].includes(i % 7)) parts.push(`<rect x="${12 + (i + 0.65) * white}" y="${keysY}" width="${white * 0.7}" height="${(h - keysY - 12) * 0.6}" fill="#111827"/>`);
  }
  for (let i = 0; i < 6; i++) parts.push(circle(30 + i * ((w - 60) / 5), h * 0.2, 6, METAL, INK, 2));
  return parts.join('');
}

const micStand = (boom) => ({
  w: 256, h: boom ? 200 : 160,
  body: boom
    ? poly([[60, 170], [100, 120], [140, 170]], 'none', INK, 5) + line(100, 130, 220, 40, INK, 7) + circle(100, 130, 10, METAL) + rect(206, 24, 36, 26, '#111827', 10)
    : circle(128, 80, 62, 'none', INK, 5) + line(128, 80, 128, 30, INK, 6) + circle(128, 80, 12, METAL) + rect(112, 12, 32, 26, '#111827', 10),
});

function diBox(stereo) {
  const w = stereo ? 256 : 200;
  return {
    w, h: 150,
    body: rect(6, 6, w - 12, 138, '#1D4ED8') + text(w / 2, 75, 34, stereo ? 'DI ×2' : 'DI') +
      (stereo ? circle(40, 40, 12, METAL) + circle(w - 40, 40, 12, METAL) + circle(40, 110, 12, METAL) + circle(w - 40, 110, 12, METAL) : circle(36, 40, 12, METAL) + circle(w - 36, 110, 12, METAL)),
  };
}

const wedge = (x, y, w, h) => poly([[x, y + h], [x + w * 0.12, y], [x + w * 0.88, y], [x + w, y + h]], '#374151') + speakers(x + w * 0.2, y + h * 0.15, w * 0.6, h * 0.7, 2, 1);

function powerStrip(ways, volts) {
  const w = 256;
  const h = ways === 8 ? 96 : 80;
  const parts = [rect(4, 4, w - 8, h - 8, volts === 110 ? '#F59E0B' : '#DC2626')];
  const step = (w - 60) / ways;
  for (let i = 0; i < ways; i++) {
    const x = 44 + step * (i + 0.5);
    parts.push(circle(x, h / 2, Math.min(step * 0.36, 16), '#FFFFFF', INK, 2));
    parts.push(line(x - 4, h / 2 - 4, x - 4, h / 2 + 4, INK, 2), line(x + 4, h / 2 - 4, x + 4, h / 2 + 4, INK, 2));
  }
  parts.push(text(22, h / 2, 14, volts + 'V', '#111827'));
  return { w, h, body: parts.join('') };
}

function riser(w, h, carpeted) {
  const fill = carpeted ? '#6B7280' : '#D1A054';
  const parts = [rect(4, 4, w - 8, h - 8, fill, 4)];
  if (carpeted) for (let x = 20; x < w - 10; x += 18) for (let y = 20; y < h - 10; y += 18) parts.push(circle(x, y, 2, '#4B5563', '#4B5563', 0));
  else for (let y = 28; y < h - 8; y += 28) parts.push(line(8, y, w - 8, y, '#92400E', 2));
  return { w, h, body: parts.join('') };
}

const brass = (bell, tube) => ({ w: 256, h: 128, body: tube + circle(bell.x, bell.y, bell.r, '#FBBF24', '#92400E') + circle(bell.x, bell.y, bell.r * 0.6, '#F59E0B', '#92400E', 2) });

// ---------------------------------------------------------------- the library
const CATEGORIES = [
  ['amps', 'Amps', {
    'aguilar-4x10': ['Aguilar 4x10', cabinet(240, 240, 2, 2, 'AG')],
    'ampeg-8x10': ['Ampeg 8x10', cabinet(180, 256, 2, 4, 'SVT')],
    'bass-1x15': ['Bass 1x15', cabinet(200, 220, 1, 1)],
    'bass-4x10': ['Bass 4x10', cabinet(240, 240, 2, 2)],
    'bass-head': ['Bass head', { w: 256, h: 110, body: rect(4, 4, 248, 102, '#111827') + Array.from({ length: 6 }, (_, i) => circle(50 + i * 32, 55, 10, METAL)).join('') }],
    'guitar-combo': ['Guitar combo', cabinet(256, 180, 2, 1)],
    'guitar-full-stack': ['Guitar full stack', { w: 200, h: 256, body: rect(4, 4, 192, 50, '#111827') + rect(4, 58, 192, 194, '#374151') + speakers(16, 70, 168, 170, 2, 2) }],
    'guitar-half-stack': ['Guitar half stack', { w: 220, h: 256, body: rect(4, 4, 212, 60, '#111827') + rect(4, 70, 212, 182, '#374151') + speakers(16, 82, 188, 158, 2, 2) }],
  }],
  ['drums', 'Drums', {
    'drumkit-1': ['Drumkit 1', kit(1)],
    'drumkit-2': ['Drumkit 2', kit(2)],
    'floor-tom-1': ['Floor tom 1', { w: 256, h: 256, body: drum(128, 128, 110) + Array.from({ length: 8 }, (_, i) => circle(128 + 116 * Math.cos(i * Math.PI / 4), 128 + 116 * Math.sin(i * Math.PI / 4), 6, METAL, INK, 2)).join('') }],
    'floor-tom-2': ['Floor tom 2', { w: 256, h: 256, body: drum(128, 128, 116) + circle(128, 128, 20, 'none', METAL, 3) }],
    'snare-drum': ['Snare drum', { w: 256, h: 256, body: drum(128, 128, 112) + line(40, 128, 216, 128, METAL, 2) + circle(228, 128, 10, METAL) }],
  }],
  ['electronics', 'Electronics', {
    laptop: ['Laptop', { w: 256, h: 180, body: rect(20, 4, 216, 110, '#1F2937') + rect(30, 14, 196, 90, '#60A5FA', 3, INK, 2) + rect(4, 118, 248, 58, METAL) + rect(100, 150, 56, 18, '#D1D5DB', 3, INK, 2) }],
    sampler: ['Sampler', { w: 256, h: 220, body: rect(4, 4, 248, 212, '#111827') + Array.from({ length: 16 }, (_, i) => rect(24 + (i % 4) * 54, 60 + Math.floor(i / 4) * 38, 44, 30, i % 5 ? '#F87171' : '#FDE68A', 5, INK, 2)).join('') + rect(24, 14, 110, 34, '#34D399', 3, INK, 2) }],
    'spd-sx': ['SPD-SX', { w: 256, h: 200, body: rect(4, 4, 248, 192, '#111827') + Array.from({ length: 9 }, (_, i) => rect(22 + (i % 3) * 74, 50 + Math.floor(i / 3) * 46, 64, 38, '#6B7280', 6, INK, 2)).join('') + rect(70, 12, 116, 28, '#2563EB', 3, INK, 2) }],
  }],
  ['guitar-bass', 'Guitar & Bass', {
    'acoustic-guitar': ['Acoustic guitar', { w: 120, h: 256, body: guitarBody(120, 256, '#D6A25E', 96, 0.85) }],
    banjo: ['Banjo', { w: 120, h: 256, body: rect(51, 16, 18, 120, '#78350F', 3) + rect(46, 4, 28, 24, '#78350F', 4) + circle(60, 190, 56, SKIN) + circle(60, 190, 56, 'none', METAL, 6) }],
    'double-bass': ['Double bass', { w: 140, h: 256, body: guitarBody(140, 256, '#92400E', 90, 0.7, 4) }],
    'electric-bass': ['Electric bass', { w: 110, h: 256, body: rect(46, 12, 18, 150, '#78350F', 3) + rect(42, 2, 26, 24, '#78350F', 4) + poly([[20, 150], [90, 150], [100, 220], [55, 252], [10, 220]], '#DC2626') + rect(38, 190, 34, 10, '#111827', 2, INK, 2) }],
    'electric-guitar-1': ['Electric guitar 1', guitar('#2563EB')],
    'electric-guitar-2': ['Electric guitar 2', { w: 120, h: 256, body: rect(51, 12, 18, 140, '#78350F', 3) + rect(46, 2, 28, 24, '#78350F', 4) + poly([[14, 150], [60, 130], [106, 150], [110, 210], [60, 252], [10, 210]], '#16A34A') + rect(40, 180, 40, 10, '#111827', 2, INK, 2) }],
    'guitar-pedal-board': ['Guitar pedal board', { w: 256, h: 130, body: rect(4, 4, 248, 122, '#111827') + Array.from({ length: 5 }, (_, i) => rect(14 + i * 48, 24, 40, 80, ['#EF4444', '#F59E0B', '#10B981', '#3B82F6', '#A855F7'][i], 5, INK, 2) + circle(34 + i * 48, 84, 7, METAL, INK, 2)).join('') }],
    'multi-fx-pedal': ['Multi fx pedal', { w: 256, h: 150, body: rect(4, 4, 248, 142, '#374151') + rect(70, 16, 116, 36, '#34D399', 3, INK, 2) + Array.from({ length: 5 }, (_, i) => circle(40 + i * 44, 110, 14, METAL)).join('') }],
  }],
  ['horns', 'Horns', {
    saxophone: ['Saxophone', brass({ x: 196, y: 78, r: 40 }, `<path d="M30 40 C 80 40, 90 100, 140 100 S 180 90, 190 80" fill="none" stroke="#B45309" stroke-width="22" stroke-linecap="round"/>`)],
    trombone: ['Trombone', brass({ x: 216, y: 64, r: 36 }, rect(20, 40, 170, 14, '#FBBF24', 6, '#92400E', 3) + rect(20, 74, 170, 14, '#FBBF24', 6, '#92400E', 3) + line(24, 47, 24, 81, '#92400E', 6))],
    trumpet: ['Trumpet', brass({ x: 210, y: 64, r: 34 }, rect(20, 54, 176, 20, '#FBBF24', 8, '#92400E', 3) + Array.from({ length: 3 }, (_, i) => circle(90 + i * 26, 44, 9, METAL)).join(''))],
  }],
  ['keys', 'Keys', {
    'fender-rhodes': ['Fender rhodes', { w: 256, h: 120, body: keyboard(256, 120, 4, '#111827') }],
    'keyboard-1': ['Keyboard 1', { w: 256, h: 100, body: keyboard(256, 100, 5, '#1F2937') }],
    'keyboard-stand': ['Keyboard stand', { w: 256, h: 110, body: rect(10, 10, 236, 16, METAL, 4) + rect(10, 84, 236, 16, METAL, 4) + line(40, 18, 216, 92, INK, 8) + line(216, 18, 40, 92, INK, 8) }],
    'synth-1': ['Synth 1', { w: 256, h: 140, body: keyboard(256, 140, 3, '#7C3AED') }],
    'two-tier-stand': ['Two tier stand', { w: 256, h: 160, body: rect(10, 14, 236, 14, METAL, 4) + rect(10, 70, 236, 14, METAL, 4) + rect(10, 130, 236, 14, METAL, 4) + line(60, 14, 60, 144, INK, 8) + line(196, 14, 196, 144, INK, 8) }],
    wurlitzer: ['Wurlitzer', { w: 256, h: 150, body: keyboard(256, 150, 4, '#B91C1C') }],
  }],
  ['mics-di', 'Mics & Di', {
    'mic-on-boom-stand': ['Mic on Boom Stand', micStand(true)],
    'mic-on-straight-stand': ['Mic on Straight Stand', micStand(false)],
    'mono-di-box': ['Mono DI box', diBox(false)],
    'stereo-di-box': ['Stereo DI box', diBox(true)],
    'wireless-vocal': ['Wireless vocal', { w: 90, h: 256, body: rect(30, 70, 30, 180, '#111827', 12) + circle(45, 44, 40, '#6B7280') + circle(45, 44, 28, 'none', '#D1D5DB', 3) + line(45, 200, 45, 240, ACCENT, 4) }],
  }],
  ['misc', 'Misc', {
    'flight-case': ['Flight case', { w: 256, h: 160, body: rect(4, 4, 248, 152, '#111827', 4) + rect(4, 4, 248, 152, 'none', 4, METAL, 6) + rect(100, 66, 56, 28, METAL, 4) }],
    'mini-mixer': ['Mini mixer', { w: 220, h: 256, body: rect(4, 4, 212, 248, '#374151') + Array.from({ length: 6 }, (_, i) => line(30 + i * 32, 140, 30 + i * 32, 230, '#111827', 6) + rect(22 + i * 32, 170, 16, 12, '#F3F4F6', 2, INK, 1) + circle(30 + i * 32, 40, 8, METAL, INK, 2) + circle(30 + i * 32, 80, 8, METAL, INK, 2)).join('') }],
    'tall-stool': ['Tall stool', { w: 256, h: 256, body: line(50, 50, 206, 206, INK, 8) + line(206, 50, 50, 206, INK, 8) + circle(128, 128, 80, '#92400E') + circle(128, 128, 60, 'none', '#B45309', 3) }],
  }],
  ['monitoring', 'Monitoring', {
    'hardwired-iem': ['Hardwired IEM', { w: 256, h: 150, body: rect(4, 4, 150, 142, '#111827') + circle(40, 40, 10, METAL) + `<path d="M154 75 C 200 75, 200 30, 240 30 M154 75 C 200 75, 200 120, 240 120" fill="none" stroke="${INK}" stroke-width="5"/>` + circle(240, 30, 12, '#6B7280') + circle(240, 120, 12, '#6B7280') }],
    'pair-monitor': ['Pair monitor', { w: 256, h: 110, body: wedge(6, 6, 116, 98) + wedge(134, 6, 116, 98) }],
    'single-monitor': ['Single monitor', { w: 200, h: 150, body: wedge(6, 6, 188, 138) }],
    'wireless-iem': ['Wireless IEM', { w: 160, h: 256, body: rect(10, 40, 140, 210, '#1F2937', 14) + line(130, 40, 130, 4, INK, 5) + rect(30, 70, 100, 40, '#60A5FA', 4, INK, 2) + circle(80, 180, 24, METAL) }],
  }],
  ['patch-power', 'Patch & Power', {
    '2-way-110v': ['2 way 110V', powerStrip(2, 110)],
    '2-way-240v': ['2 way 240V', powerStrip(2, 240)],
    '4-way-110v': ['4 way 110V', powerStrip(4, 110)],
    '4-way-240v': ['4 way 240V', powerStrip(4, 240)],
    '8-way-110v': ['8 way 110V', powerStrip(8, 110)],
    '8-way-240v': ['8 way 240V', powerStrip(8, 240)],
  }],
  ['percussion', 'Percussion', {
    bongos: ['Bongos', { w: 256, h: 150, body: drum(76, 75, 62) + drum(190, 80, 50) + rect(120, 66, 24, 18, WOOD, 3) }],
    'percussion-table': ['Percussion table', { w: 256, h: 170, body: rect(4, 4, 248, 162, '#D1A054', 6) + circle(60, 60, 22, '#FBBF24', '#92400E', 3) + rect(110, 30, 60, 30, '#6B7280', 4) + ellipse(200, 110, 30, 16, '#EF4444') + rect(40, 110, 90, 24, '#92400E', 4) }],
    timbales: ['Timbales', { w: 256, h: 180, body: drum(80, 100, 64) + drum(186, 100, 56) + cymbal(128, 30, 24) }],
  }],
  ['staging', 'Staging', {
    'carpeted-riser': ['Carpeted riser', riser(256, 192, true)],
    'carpeted-riser-2': ['Carpeted riser 2', riser(256, 128, true)],
    'non-carpeted-riser': ['Non carpeted riser', riser(256, 192, false)],
    'non-carpeted-riser-2': ['Non carpeted riser 2', riser(256, 128, false)],
  }],
  ['strings', 'Strings', {
    harp: ['Harp', { w: 180, h: 256, body: poly([[30, 240], [40, 20], [160, 90], [150, 240]], 'none', WOOD, 10) + Array.from({ length: 8 }, (_, i) => line(50 + i * 13, 40 + i * 7, 50 + i * 13, 236, METAL, 2)).join('') }],
    violin: ['Violin', { w: 100, h: 256, body: guitarBody(100, 256, '#9A3412', 96, 0.75, 4) }],
  }],
];

// ---------------------------------------------------------------- writing
function svgOf({ w, h, body }) {
  return `<svg xmlns="http://www.w3.org/2000/svg" width="${w}" height="${h}" viewBox="0 0 ${w} ${h}">${body}</svg>`;
}

fs.mkdirSync(path.join(OUT, 'v2'), { recursive: true });
const manifest = { version: '2.2', categories: [] };
let count = 0;
for (const [id, label, icons] of CATEGORIES) {
  const items = [];
  for (const [iconId, [iconLabel, drawing]] of Object.entries(icons).sort(([a], [b]) => a.localeCompare(b))) {
    // Scaled so that the longer side is 256 pixels.
    const fitTo = drawing.w >= drawing.h ? { mode: 'width', value: 256 } : { mode: 'height', value: 256 };
    const rendered = new Resvg(svgOf(drawing), { fitTo, font: { loadSystemFonts: true }, background: 'rgba(0,0,0,0)' }).render();
    fs.writeFileSync(path.join(OUT, 'v2', iconId + '.png'), rendered.asPng());
    items.push({ id: iconId, label: iconLabel, file: 'v2/' + iconId + '.png', width: rendered.width, height: rendered.height });
    count += 1;
  }
  manifest.categories.push({ id, label, items });
}
fs.writeFileSync(path.join(OUT, 'v2', 'manifest.json'), JSON.stringify(manifest, null, 2) + '\n');
// The earlier library's manifest stays served for old links; no plot stored here refers to its files.
fs.writeFileSync(path.join(OUT, 'manifest.json'), JSON.stringify({ version: '1.0', categories: [{ id: 'all', label: 'All Icons', items: [] }] }, null, 2) + '\n');
console.log('[StagePlotIcons] wrote ' + count + ' icons and the manifests');
