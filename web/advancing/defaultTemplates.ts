// The three templates a tour starts with. They are made only after the backend confirmed that the
// tour has none, under ids derived from the tour and category, so two devices (or a page that has not
// loaded its store yet) can never make a second set.
import { STANDARD_CATEGORIES, type AdvanceFormTemplate } from './advanceRecords';
import { defaultAdvanceQuestions, defaultTemplateTitle } from './formQuestions';

export const defaultTemplateId = (tourId: string, category: string): string => `advance-template-${tourId}-${category}`;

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
