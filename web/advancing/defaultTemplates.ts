// The three templates a tour starts with. They are made only after the backend confirmed that the
// tour has none, under ids derived from the tour and category, so two devices (or a page that has not
// loaded its store yet) can never make a second set.
import { STANDARD_CATEGORIES, type AdvanceFormTemplate } from './advanceRecords';
import { defaultAdvanceQuestions, defaultTemplateTitle } from './formQuestions';

// Record ids are UUIDs: the id is a UUID (version 8) made from the tour and category by four FNV-1a hashes.
export function defaultTemplateId(tourId: string, category: string): string {
  const text = 'advance-template:' + tourId + ':' + category;
  const words = [0x811c9dc5, 0x01000193, 0x050c5d1f, 0x2f8a6b3d].map((seed) => {
    let hash = seed >>> 0;
    for (let i = 0; i < text.length; i++) hash = Math.imul(hash ^ text.charCodeAt(i), 0x01000193) >>> 0;
    return hash.toString(16).padStart(8, '0');
  });
  const hex = words.join('');
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-8${hex.slice(13, 16)}-${((parseInt(hex[16], 16) & 0x3) | 0x8).toString(16)}${hex.slice(17, 20)}-${hex.slice(20, 32)}`;
}

export function defaultTemplates(tourId: string): AdvanceFormTemplate[] {
  return STANDARD_CATEGORIES.map((category) => ({
    id: defaultTemplateId(tourId, category),
    tour_id: tourId,
    name: category,
    title: defaultTemplateTitle(category),
    description: '',
    email_signoff: '',
    questions_json: JSON.stringify(defaultAdvanceQuestions[category]),
    version: 1,
    is_active: true,
  }));
}

export interface TemplateStore {
  /** The tour's template ids as the backend has them; throws when it cannot be asked. */
  backendTemplateIds: (tourId: string) => Promise<string[]>;
  /** Creates a template; a template that already exists under its id is no failure. */
  create: (template: AdvanceFormTemplate) => Promise<void>;
}

/** Makes the default templates when, and only when, the backend has none for the tour. Answers whether it made them. */
export async function ensureDefaultTemplates(tourId: string, store: TemplateStore): Promise<boolean> {
  const existing = await store.backendTemplateIds(tourId);
  if (existing.length > 0) return false;
  for (const template of defaultTemplates(tourId)) await store.create(template);
  return true;
}
