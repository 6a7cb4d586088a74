// The printed day sheet of one day as one complete HTML document: a header, two columns of sections (left:
// schedule and notes; right: venue, accommodation, travel, contacts, guests) and a footer. Every value from a
// record is escaped or sanitised here; the caller hands in only what the exporting user may see.
import { cleanRichText, esc, plainText, sheetDate, thousands, timeText, wordsOfKey } from './daySheetText';
import { getDayTypeLabel } from '../dayTypes';

type Row = Record<string, unknown>;

export const FOOTER_LINK_ID = 'tourvane-footer-link';

export interface DaySheetSwitches {
  include_schedule: boolean;
  include_notes: boolean;
  include_venue: boolean;
  include_travel: boolean;
  include_accommodation: boolean;
  include_contacts: boolean;
  include_guests: boolean;
}

export const ALL_SECTIONS: DaySheetSwitches = {
  include_schedule: true,
  include_notes: true,
  include_venue: true,
  include_travel: true,
  include_accommodation: true,
  include_contacts: true,
  include_guests: true,
};

export interface DaySheetInput extends DaySheetSwitches {
  tour: { name?: string | null; artist_name?: string | null };
  venue: { name?: string | null; date?: string | null; city?: string | null; country?: string | null; day_type?: string | null };
  artist?: { logo_url?: string | null } | null;
  scheduleItems: readonly Row[];
  notes: readonly Row[];
  contacts: readonly Row[];
  accommodations: readonly Row[];
  travelInfo: readonly Row[];
  guests: readonly Row[];
  venueDetails: readonly Row[];
  productSiteUrl: string;
}

const OFFSET_ORDER: Record<string, number> = { day_before: 0, day_of: 1, day_after: 2 };
const OFFSET_LABELS: Record<string, string> = { day_before: 'Day before', day_after: 'Day after' };

/** The day's own group is titled by its type ("Show day", "Travel day", "Day off"). */
const dayOfLabel = (dayType: string | null | undefined) => {
  const label = getDayTypeLabel(dayType);
  return label.charAt(0) + label.slice(1).toLowerCase();
};

export const TRAVEL_TITLES: Record<string, string> = {
  flight: 'Flight',
  train: 'Train',
  bus: 'Bus',
  splitter_van: 'Splitter Van',
  gear_van: 'Gear Van',
  car: 'Car',
  ferry: 'Ferry',
};

const VENUE_FIELDS: readonly [string, string][] = [
  ['address', 'Address'],
  ['phone', 'Phone'],
  ['email', 'Email'],
  ['website', 'Website'],
  ['capacity', 'Capacity'],
  ['stage_dimensions', 'Stage'],
  ['production_office_phone', 'Production'],
  ['box_office_phone', 'Box Office'],
  ['parking_info', 'Parking'],
  ['wifi_info', 'WiFi'],
  ['power_info', 'Power'],
  ['loading_dock_info', 'Loading Dock'],
];

const present = (value: unknown) => value !== null && value !== undefined && String(value).trim() !== '';

function section(title: string, body: string): string {
  return body ? `<section class="block"><h3>${esc(title)}</h3>${body}</section>` : '';
}

const offsetOf = (item: Row) => (present(item.date_offset) ? String(item.date_offset) : 'day_of');

function scheduleBody(items: readonly Row[], dayType: string | null | undefined): string {
  const everyone = items.filter((item) => !present(item.visibility_mode) || item.visibility_mode === 'everyone');
  const ordered = [...everyone].sort(
    (a, b) => (OFFSET_ORDER[offsetOf(a)] ?? 1) - (OFFSET_ORDER[offsetOf(b)] ?? 1) || offsetOf(a).localeCompare(offsetOf(b)) || String(a.start_time ?? '').localeCompare(String(b.start_time ?? '')),
  );
  let group: string | null = null;
  const rows: string[] = [];
  for (const item of ordered) {
    const offset = offsetOf(item);
    if (offset !== group) {
      group = offset;
      rows.push(`<tr class="separator"><td colspan="2">${esc(offset === 'day_of' ? dayOfLabel(dayType) : (OFFSET_LABELS[offset] ?? offset))}</td></tr>`);
    }
    const start = timeText(item.start_time);
    const end = timeText(item.end_time);
    const time = end && end !== start ? `${start} – ${end}` : start;
    const description = plainText(item.description);
    rows.push(`<tr><td class="time">${esc(time)}</td><td><div>${esc(item.title)}</div>${description ? `<div class="secondary">${esc(description)}</div>` : ''}</td></tr>`);
  }
  return rows.length ? `<table>${rows.join('')}</table>` : '';
}

function notesBody(notes: readonly Row[]): string {
  return notes
    .filter((note) => present(plainText(note.content)))
    .map((note) => `<div class="entry"><div class="subheader">${esc(String(note.section ?? 'general').replace(/_/g, ' ').toUpperCase())}</div><div class="rich">${cleanRichText(note.content)}</div></div>`)
    .join('');
}

function labelled(label: string, value: string): string {
  return `<tr><td class="label">${esc(label)}</td><td>${value}</td></tr>`;
}

function venueBody(details: readonly Row[]): string {
  return details
    .map((detail) => {
      const rows = VENUE_FIELDS.filter(([field]) => present(detail[field])).map(([field, label]) => labelled(label, esc(field === 'capacity' ? thousands(detail[field]) : detail[field])));
      const notes = present(plainText(detail.notes)) ? `<div class="rich">${cleanRichText(detail.notes)}</div>` : '';
      return rows.length || notes ? `<div class="entry">${rows.length ? `<table>${rows.join('')}</table>` : ''}${notes}</div>` : '';
    })
    .join('');
}

function line(text: string, className = ''): string {
  return text ? `<div${className ? ` class="${className}"` : ''}>${text}</div>` : '';
}

function staysBody(stays: readonly Row[]): string {
  return stays
    .map((stay) => {
      const dates = present(stay.check_in_date) || present(stay.check_out_date) ? `Check-in: ${esc(present(stay.check_in_date) ? stay.check_in_date : 'N/A')} · Out: ${esc(present(stay.check_out_date) ? stay.check_out_date : 'N/A')}` : '';
      return `<div class="entry">${[
        line(esc(stay.property_name), 'strong'),
        line(esc(stay.address), 'secondary'),
        present(stay.phone) ? line('Phone: ' + esc(stay.phone)) : '',
        line(dates),
        present(stay.booking_reference) ? line('Ref: ' + esc(stay.booking_reference)) : '',
        present(plainText(stay.notes)) ? line(esc(plainText(stay.notes)), 'secondary') : '',
      ].join('')}</div>`;
    })
    .join('');
}

function legsBody(legs: readonly Row[]): string {
  return legs
    .map((leg) => {
      const title = (TRAVEL_TITLES[String(leg.travel_type ?? '')] ?? 'Travel') + (present(leg.flight_number) ? ': ' + String(leg.flight_number) : '');
      const route = [leg.origin_name, leg.destination_name].some(present) ? `${esc(leg.origin_name)} → ${esc(leg.destination_name)}` : '';
      const offset = present(leg.departure_date_offset) && leg.departure_date_offset !== 'day_of' ? ` (${String(leg.departure_date_offset).replace(/_/g, ' ')})` : '';
      const depart = present(leg.departure_time) ? 'Depart: ' + esc([timeText(leg.departure_time), leg.departure_timezone].filter(present).join(' ') + offset) : '';
      const arrive = present(leg.arrival_time) ? 'Arrive: ' + esc([timeText(leg.arrival_time), leg.arrival_timezone].filter(present).join(' ')) : '';
      return `<div class="entry">${[
        line(esc(title), 'strong'),
        line(route),
        line(depart),
        line(arrive),
        present(leg.booking_reference) ? line('Ref: ' + esc(leg.booking_reference)) : '',
        line(esc(plainText(leg.details)), 'secondary'),
      ].join('')}</div>`;
    })
    .join('');
}

function contactsBody(contacts: readonly Row[]): string {
  return contacts
    .map((contact) => {
      const name = esc(contact.name) + (present(contact.role) ? ` (${esc(contact.role)})` : '');
      const phone = present(contact.phone) ? line(`<a href="tel:${esc(String(contact.phone).replace(/\s+/g, ''))}">${esc(contact.phone)}</a>`) : '';
      const email = present(contact.email) ? line(`<a href="mailto:${esc(String(contact.email).trim())}">${esc(contact.email)}</a>`) : '';
      return `<div class="entry">${line(name, 'strong')}${phone}${email}</div>`;
    })
    .join('');
}

function guestsBody(guests: readonly Row[]): string {
  const counted = guests.filter((guest) => guest.status === 'confirmed' || guest.status === 'collected');
  if (counted.length === 0) return '';
  const rows = counted.map((guest, index) => {
    const plusOnes = Number(guest.plus_ones ?? 0);
    const name = esc(guest.guest_name) + (plusOnes > 0 ? ` (+${plusOnes})` : '');
    const pass = wordsOfKey(guest.pass_type ?? guest.accreditation_type);
    return `<tr><td>${index + 1}</td><td>${name}</td><td>${pass ? `<span class="pill">${esc(pass)}</span>` : ''}</td></tr>`;
  });
  return `<table><tr class="head"><td>#</td><td>Name</td><td>Pass</td></tr>${rows.join('')}</table>`;
}

const STYLES = `
*{box-sizing:border-box}
html,body{margin:0;background:#fff}
body{width:794px;padding:24px;font-family:system-ui,-apple-system,"Segoe UI",Roboto,"Helvetica Neue",Arial,sans-serif;font-size:7.5pt;color:#111827;background:#fff}
.header{background:#fff;border:1px solid #e5e7eb;border-radius:4px;padding:10px 12px;display:flex;gap:10px;align-items:center;margin-bottom:4mm}
.logo{max-width:14mm;max-height:14mm;object-fit:contain}
.artist{font-variant:small-caps;font-size:7pt;color:#6b7280;letter-spacing:.05em}
h1{font-size:13pt;margin:2px 0}
.meta{display:flex;gap:8px;flex-wrap:wrap;font-size:7pt;color:#6b7280}
.date{color:#dc2626;font-weight:700;text-transform:uppercase}
.daytype{color:#6d28d9;font-weight:700;text-transform:uppercase}
.columns{display:flex;gap:4mm;align-items:flex-start}
.left{flex:2;min-width:0}
.right{flex:1;min-width:0}
.block{background:#fff;border:1px solid #e5e7eb;border-radius:4px;padding:8px 10px;margin-bottom:4mm;break-inside:avoid;page-break-inside:avoid}
h3{font-size:9pt;font-weight:700;margin:0 0 6px}
table{width:100%;border-collapse:collapse}
td{padding:3px 4px;vertical-align:top;border-bottom:1px solid #f3f4f6}
td.time{width:16mm;font-weight:700;white-space:nowrap}
td.label{width:22mm;color:#6b7280;font-size:7pt}
tr.separator td,.subheader{font-size:6.5pt;color:#ea580c;text-transform:uppercase;font-weight:700;letter-spacing:.04em}
tr.head td{font-size:6.5pt;color:#ea580c;text-transform:uppercase;font-weight:700}
.secondary{font-size:7pt;color:#6b7280}
.strong{font-weight:700}
.entry{margin-bottom:6px}
.entry:last-child{margin-bottom:0}
.rich p{margin:2px 0}
a{color:#f97316;text-decoration:none}
.pill{display:inline-block;background:#f3f4f6;color:#374151;border-radius:999px;padding:1px 6px;font-size:6.5pt}
.footer{text-align:center;font-size:6.5pt;color:#9ca3af;margin-top:2mm}
`;

export function buildDaySheetHtml(input: DaySheetInput): string {
  const { tour, venue } = input;
  const heading = present(venue.name) ? String(venue.name) : String(tour.name ?? '');
  const date = sheetDate(venue.date);
  const place = [venue.city, venue.country].filter(present).join(', ');
  const dayType = present(venue.day_type) ? String(venue.day_type).replace(/_/g, ' ') : '';
  const logo = present(input.artist?.logo_url) ? `<img class="logo" alt="" src="${esc(input.artist!.logo_url)}">` : '';
  const left = [
    input.include_schedule ? section('Schedule', scheduleBody(input.scheduleItems, input.venue.day_type)) : '',
    input.include_notes ? section('Notes', notesBody(input.notes)) : '',
  ].join('');
  const right = [
    input.include_venue ? section('Venue Info', venueBody(input.venueDetails)) : '',
    input.include_accommodation ? section('Accommodation', staysBody(input.accommodations)) : '',
    input.include_travel ? section('Travel', legsBody(input.travelInfo)) : '',
    input.include_contacts ? section('Key Contacts', contactsBody(input.contacts)) : '',
    input.include_guests ? section('Guest List', guestsBody(input.guests)) : '',
  ].join('');
  return `<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>${esc(heading)} — ${esc(date)} — Tourvane</title><style>${STYLES}</style></head>
<body>
<div class="header">${logo}<div><div class="artist">${esc(tour.artist_name)}</div><h1>${esc(heading)}</h1><div class="meta">${date ? `<span class="date">${esc(date)}</span>` : ''}${place ? `<span>${esc(place)}</span>` : ''}${dayType ? `<span class="daytype">${esc(dayType)}</span>` : ''}</div></div></div>
<div class="columns"><div class="left">${left}</div><div class="right">${right}</div></div>
<div class="footer">Powered by <a id="${FOOTER_LINK_ID}"${/^https?:\/\//i.test(input.productSiteUrl) ? ` href="${esc(input.productSiteUrl)}"` : ''}>Tourvane</a></div>
</body></html>`;
}
