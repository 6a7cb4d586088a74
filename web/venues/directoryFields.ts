// The one list of directory fields: how the public submission form and the administrators' editor label,
// group and enter each of them. The form's "About you" fields (keys beginning with "__submitter_") describe
// the submitter and never enter the proposed data.

export type FieldInput = 'text' | 'long' | 'number' | 'email';

export interface DirectoryField {
  key: string;
  /** Label and input on the public form (absent: not on the form). */
  form?: { label: string; input?: FieldInput; placeholder?: string; requiredForNew?: boolean };
  /** Label and input in the administrators' editor. */
  editor: { label: string; input?: FieldInput; placeholder?: string };
}

const f = (key: string, form: DirectoryField['form'], editor: DirectoryField['editor']): DirectoryField => ({ key, form, editor });

export const DIRECTORY_FIELDS: readonly DirectoryField[] = [
  f('name', { label: 'Venue name', requiredForNew: true }, { label: 'Name' }),
  f('city', { label: 'City', requiredForNew: true }, { label: 'City' }),
  f('country', { label: 'Country (ISO code)', placeholder: 'GB, US, DE, IE...' }, { label: 'Country (ISO)', placeholder: 'GB' }),
  f('region', { label: 'Region', placeholder: 'London, South East, Wales…' }, { label: 'Region' }),
  f('postcode', { label: 'Postcode' }, { label: 'Postcode' }),
  f('google_place_id', undefined, { label: 'Google place_id' }),
  f('address', { label: 'Full address', input: 'long' }, { label: 'Address' }),
  f('phone', { label: 'Main phone' }, { label: 'Phone' }),
  f('website', { label: 'Website' }, { label: 'Website' }),
  f('google_maps_url', undefined, { label: 'Google Maps URL' }),
  f('venue_type', { label: 'Venue type', placeholder: 'e.g. grassroots club, concert hall, theatre, arena' }, { label: 'Venue Type' }),
  f('capacity', { label: 'Capacity', input: 'number' }, { label: 'Capacity', input: 'number' }),
  f('cap_band', { label: 'Capacity band', placeholder: '100–400, 400–1,000, 1,000–2,500…' }, { label: 'Capacity Band' }),
  f('capacity_notes', { label: 'Capacity notes', input: 'long', placeholder: 'e.g. 320 standing / 170 seated / mixed configs' },
    { label: 'Capacity Notes', input: 'long' }),
  f('age_restriction', { label: 'Age restriction', placeholder: 'e.g. 14+, 18+' }, { label: 'Age Restriction' }),
  f('parking_info', { label: 'Parking', input: 'long' }, { label: 'Parking Info', input: 'long' }),
  f('wifi_info', { label: 'Wi-Fi' }, { label: 'WiFi Info' }),
  f('loading_dock_info', { label: 'Loading / tourvane', input: 'long', placeholder: 'Dock location, height restrictions, access notes, parking rules' },
    { label: 'Loading Dock / Tourvane', input: 'long' }),
  f('stage_dimensions', { label: 'Stage dimensions' }, { label: 'Stage Dimensions' }),
  f('curfew', { label: 'Curfew' }, { label: 'Curfew' }),
  f('quiet_hours', { label: 'Quiet hours' }, { label: 'Quiet Hours' }),
  f('freight_elevator', { label: 'Freight elevator' }, { label: 'Freight Elevator' }),
  f('power_info', { label: 'Power' }, { label: 'Power Info' }),
  f('pa_system', { label: 'PA system' }, { label: 'PA System' }),
  f('console', { label: 'Console' }, { label: 'Console' }),
  f('monitor_system', { label: 'Monitor system' }, { label: 'Monitor System' }),
  f('backline_available', { label: 'Backline available', input: 'long' }, { label: 'Backline Available', input: 'long' }),
  f('patch_info', { label: 'Patch info', input: 'long' }, { label: 'Patch Info', input: 'long' }),
  f('tech_specs_url', { label: 'Tech spec URL', placeholder: 'Link to your PDF tech spec' }, { label: 'Tech Specs URL (external)' }),
  f('production_office_phone', { label: 'Production office phone' }, { label: 'Production Office Phone' }),
  f('box_office_phone', { label: 'Box office phone' }, { label: 'Box Office Phone' }),
  f('accessibility_url', { label: 'Accessibility page URL' }, { label: 'Accessibility URL' }),
  f('accessibility_notes', { label: 'Accessibility notes', input: 'long', placeholder: 'Wheelchair access, hearing loops, companion tickets, etc.' },
    { label: 'Accessibility Notes', input: 'long' }),
];

const FIELD_BY_KEY = new Map(DIRECTORY_FIELDS.map((field) => [field.key, field]));
export const fieldByKey = (key: string): DirectoryField | undefined => FIELD_BY_KEY.get(key);

export interface SubmitterField {
  key: '__submitter_name' | '__submitter_email' | '__submitter_relationship' | '__submitter_notes';
  label: string;
  input: FieldInput;
  placeholder?: string;
  required?: boolean;
}

export const SUBMITTER_FIELDS: readonly SubmitterField[] = [
  { key: '__submitter_name', label: 'Your name', input: 'text', placeholder: 'Optional' },
  { key: '__submitter_email', label: 'Your email', input: 'email', required: true },
  { key: '__submitter_relationship', label: 'Your relationship to the venue', input: 'text', placeholder: 'e.g. Venue owner, Booker, Tour manager' },
  { key: '__submitter_notes', label: 'Notes for the moderator', input: 'long', placeholder: 'Anything else we should know?' },
];

export const ABOUT_YOU_NOTE = "So we can verify the submission and get back to you if we have questions. We won't share your email.";

/** The public form's sections of directory fields, in order. */
export const FORM_SECTIONS: readonly { title: string; keys: readonly string[] }[] = [
  { title: 'Venue basics', keys: ['name', 'city', 'country', 'region', 'postcode', 'address'] },
  { title: 'Capacity & type', keys: ['venue_type', 'capacity', 'cap_band', 'capacity_notes', 'age_restriction'] },
  { title: 'Contact', keys: ['phone', 'website', 'production_office_phone', 'box_office_phone'] },
  { title: 'Logistics', keys: ['loading_dock_info', 'parking_info', 'wifi_info', 'freight_elevator', 'curfew', 'quiet_hours', 'stage_dimensions'] },
  { title: 'Technical', keys: ['power_info', 'pa_system', 'console', 'monitor_system', 'backline_available', 'patch_info', 'tech_specs_url'] },
  { title: 'Accessibility', keys: ['accessibility_url', 'accessibility_notes'] },
];

/** The administrators' editor groups, in order. */
export const EDITOR_GROUPS: readonly { title: string; keys: readonly string[] }[] = [
  { title: 'Identity', keys: ['name', 'city', 'country', 'region', 'postcode', 'google_place_id'] },
  { title: 'Contact', keys: ['address', 'phone', 'website', 'google_maps_url'] },
  { title: 'Physical / Logistics', keys: ['venue_type', 'capacity', 'cap_band', 'capacity_notes', 'age_restriction', 'parking_info', 'wifi_info',
    'loading_dock_info', 'stage_dimensions', 'curfew', 'quiet_hours', 'freight_elevator'] },
  { title: 'Technical', keys: ['power_info', 'pa_system', 'console', 'monitor_system', 'backline_available', 'patch_info', 'tech_specs_url'] },
  { title: 'Ops / Accessibility', keys: ['production_office_phone', 'box_office_phone', 'accessibility_url', 'accessibility_notes'] },
];

export const FORM_FIELD_KEYS: readonly string[] = FORM_SECTIONS.flatMap((section) => section.keys);

/** A record's value as the form and editor show it: text, or "" for none. */
export function fieldText(record: object | null | undefined, key: string): string {
  const value = (record as Record<string, unknown> | null | undefined)?.[key];
  return value === null || value === undefined ? '' : String(value);
}

/** The form's directory values for an edit: every form field of the record that is not null, as text. */
export function formValuesOf(record: object): Record<string, string> {
  const values: Record<string, string> = {};
  for (const key of FORM_FIELD_KEYS) {
    const value = (record as Record<string, unknown>)[key];
    if (value !== null && value !== undefined) values[key] = String(value);
  }
  return values;
}

/** The proposed data of a submission: every directory field of the form with a non-empty trimmed value. */
export function proposedDataOf(values: Record<string, string>): Record<string, string> {
  const proposed: Record<string, string> = {};
  for (const key of FORM_FIELD_KEYS) {
    const text = (values[key] ?? '').trim();
    if (text) proposed[key] = text;
  }
  return proposed;
}

export interface FieldChange {
  key: string;
  label: string;
  proposed: string;
  current: string | null;
}

/**
 * The fields a moderator sees for a submission: every non-empty proposed field of a new venue; for an edit only
 * those whose trimmed proposed text differs from the current record's (current shown, or null for empty).
 */
export function submissionChanges(
  kind: string,
  proposed: Record<string, unknown> | null | undefined,
  current: object | null | undefined,
): FieldChange[] {
  const changes: FieldChange[] = [];
  const given = proposed ?? {};
  // In the form's order, whatever order the stored object keeps its keys in.
  const keys = [...FORM_FIELD_KEYS.filter((key) => key in given), ...Object.keys(given).filter((key) => !FORM_FIELD_KEYS.includes(key))];
  for (const key of keys) {
    const value = given[key];
    const text = value === null || value === undefined ? '' : String(value).trim();
    if (!text) continue;
    const label = fieldByKey(key)?.form?.label ?? fieldByKey(key)?.editor.label ?? key;
    if (kind !== 'edit_proposal') {
      changes.push({ key, label, proposed: text, current: null });
      continue;
    }
    const now = fieldText(current, key).trim();
    if (now !== text) changes.push({ key, label, proposed: text, current: now || null });
  }
  return changes;
}
