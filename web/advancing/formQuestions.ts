// The questions of the advance forms: the templates a new tour starts with, and the built-in questions
// the public form falls back to when no template can be read.
import type { AdvanceQuestion, StandardCategory } from './advanceRecords';
import { capitalised, jsonList } from './advanceRecords';

const q = (id: string, label: string, type: string, required = false): AdvanceQuestion => ({ id, label, type, required });

export const defaultAdvanceQuestions: Record<StandardCategory, AdvanceQuestion[]> = {
  general: [
    q('q1', 'Venue Contact Name', 'text', true),
    q('q2', 'Venue Contact Email', 'email', true),
    q('q3', 'Venue Contact Phone', 'phone', true),
    q('q4', 'Tourvane Time', 'text'),
    q('q5', 'Sound Check Time', 'text'),
    q('q6', 'Stage Time', 'text'),
  ],
  production: [
    q('q1', 'Production Manager Name', 'text', true),
    q('q2', 'Production Manager Email', 'email', true),
    q('q3', 'Stage Dimensions', 'text'),
    q('q4', 'Power Available', 'text'),
    q('q5', 'PA System Details', 'textarea'),
  ],
  hospitality: [
    q('q1', 'Hospitality Contact Name', 'text', true),
    q('q2', 'Hospitality Contact Email', 'email', true),
    q('q3', 'Dressing Room Details', 'textarea'),
    q('q4', 'Catering Details', 'textarea'),
  ],
};

export const builtInFormQuestions: Record<StandardCategory, AdvanceQuestion[]> = {
  general: [
    q('q1', 'Venue Contact Name', 'text', true),
    q('q2', 'Venue Contact Email', 'email', true),
    q('q3', 'Venue Contact Phone', 'phone', true),
    q('q4', 'Venue Address', 'textarea', true),
    q('q5', 'Tourvane Time', 'text'),
    q('q6', 'Sound Check Time', 'text'),
    q('q7', 'Doors Open Time', 'text'),
    q('q8', 'Stage Time', 'text'),
    q('q9', 'Curfew', 'text'),
    q('q10', 'Additional Notes', 'textarea'),
  ],
  production: [
    q('q1', 'Production Manager Name', 'text', true),
    q('q2', 'Production Manager Email', 'email', true),
    q('q3', 'Production Manager Phone', 'phone', true),
    q('q4', 'Stage Dimensions (W x D x H)', 'text'),
    q('q5', 'Power Available', 'text'),
    q('q6', 'PA System Details', 'textarea'),
    q('q7', 'Lighting Rig Details', 'textarea'),
    q('q8', 'Backline Available', 'textarea'),
    q('q9', 'Crew Catering Provided?', 'text'),
    q('q10', 'Production Notes', 'textarea'),
  ],
  hospitality: [
    q('q1', 'Hospitality Contact Name', 'text', true),
    q('q2', 'Hospitality Contact Email', 'email', true),
    q('q3', 'Hospitality Contact Phone', 'phone'),
    q('q4', 'Dressing Room Details', 'textarea'),
    q('q5', 'Catering Provided', 'textarea'),
    q('q6', 'Guest List Allocation', 'number'),
    q('q7', 'VIP/Press Area Available?', 'text'),
    q('q8', 'Parking Available?', 'text'),
    q('q9', 'Security Arrangements', 'textarea'),
    q('q10', 'Hospitality Notes', 'textarea'),
  ],
};

/** A template's title when none was entered: "General Advance". */
export const defaultTemplateTitle = (category: string): string => capitalised(category) + ' Advance';

/** The form's questions: the template's when readable, else the category's built-in ones (none for custom threads). */
export function formQuestions(questionsJson: string | null | undefined, category: string | null | undefined): AdvanceQuestion[] {
  if (questionsJson) {
    try {
      const parsed: unknown = JSON.parse(questionsJson);
      if (Array.isArray(parsed)) return parsed as AdvanceQuestion[];
    } catch {
      // unreadable: the built-in questions below
    }
  }
  return builtInFormQuestions[category as StandardCategory] ?? [];
}

/** The form's heading: the template's title, else "General Form", else "Advance Form". */
export const formHeading = (title: string | null | undefined, category: string | null | undefined): string =>
  title || (category ? capitalised(category) + ' Form' : 'Advance Form');

/** The e-mail the promoter gave, for the message that goes with the form. */
export function answeredSenderEmail(answers: Record<string, unknown>): string | null {
  for (const label of ['Venue Contact Email', 'Production Manager Email', 'Hospitality Contact Email']) {
    const value = answers[label];
    if (typeof value === 'string' && value.trim() !== '') return value;
  }
  return null;
}

export { jsonList };
