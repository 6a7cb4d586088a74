// Attachment categories in display order, and which files count as a complete rider document.

export const ATTACHMENT_CATEGORIES = [
  { value: 'rider_pdf', label: 'Complete Rider PDF' },
  { value: 'stage_plot', label: 'Stage Plot' },
  { value: 'channel_list', label: 'Channel List' },
  { value: 'hospitality', label: 'Hospitality' },
  { value: 'backline', label: 'Backline' },
  { value: 'other', label: 'Other' },
] as const;

const DOCUMENT_TYPES = ['application/pdf', 'application/msword', 'application/vnd.openxmlformats-officedocument.wordprocessingml.document'];

export function acceptsRiderDocument(file: { name: string; type: string }): boolean {
  return DOCUMENT_TYPES.includes(file.type) || /\.(pdf|docx?)$/i.test(file.name);
}
