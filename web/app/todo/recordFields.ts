// The fields of the records the to-do list reads and writes, by backend table, as data: the store's field
// test checks each against the backend's columns, so no field can be dropped on its way to the backend.
export const RECORD_FIELDS = {
  tasks: ['title', 'notes', 'due_date', 'completed_at', 'tour_id', 'tour_date_id', 'artist_id', 'created_by'],
  task_templates: ['artist_id', 'name', 'is_active', 'applies_to_day_types'],
  task_template_items: ['template_id', 'title', 'notes', 'days_offset', 'sort_order'],
  tours: ['name', 'artist_id', 'artist_name', 'status', 'deleted_at'],
  tour_dates: ['tour_id', 'date', 'day_type'],
} as const;

export type RecordField<Table extends keyof typeof RECORD_FIELDS> = (typeof RECORD_FIELDS)[Table][number];
