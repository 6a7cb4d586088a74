// What "Save Template" writes for one category, and how a stored template loads into the editor.
import { capitalised, jsonList, type AdvanceFormTemplate, type AdvanceQuestion } from '../advanceRecords';

export interface TemplateFile {
  name: string;
  url: string;
  size: number;
}

export interface TemplateDraft {
  title: string;
  description: string;
  email_body: string;
  email_signoff: string;
  questions: AdvanceQuestion[];
  files: TemplateFile[];
  attach_rider: boolean;
  rider_id: string | null;
}

export function draftOf(template: AdvanceFormTemplate | undefined): TemplateDraft {
  return {
    title: template?.title ?? '',
    description: template?.description ?? '',
    email_body: template?.email_body ?? '',
    email_signoff: template?.email_signoff ?? '',
    questions: jsonList<AdvanceQuestion>(template?.questions_json),
    files: jsonList<TemplateFile>(template?.template_attachments),
    attach_rider: Boolean(template?.attach_rider),
    rider_id: template?.rider_id ?? null,
  };
}

const isBlank = (html: string) => html.replace(/<[^>]*>/g, '').trim() === '';

export function templateValues(tourId: string, category: string, draft: TemplateDraft, existing: AdvanceFormTemplate | undefined) {
  return {
    tour_id: tourId,
    name: category,
    title: draft.title.trim() || capitalised(category) + ' Advance',
    description: draft.description,
    email_body: draft.email_body,
    email_signoff: isBlank(draft.email_signoff) ? '' : draft.email_signoff,
    questions_json: JSON.stringify(draft.questions),
    template_attachments: JSON.stringify(draft.files),
    version: existing?.version ? existing.version + 1 : 1,
    is_active: true,
    attach_rider: draft.attach_rider,
    rider_id: draft.attach_rider ? draft.rider_id : null,
  };
}

export const newQuestion = (now: number): AdvanceQuestion => ({ id: 'q_' + now, label: 'New Question', type: 'text', required: false });

/** The list with one question moved from one place to another. */
export function moved<T>(list: T[], from: number, to: number): T[] {
  const next = [...list];
  const [item] = next.splice(from, 1);
  next.splice(to, 0, item);
  return next;
}
