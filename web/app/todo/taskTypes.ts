// The records the to-do panel reads and writes, as far as it uses their fields. Each field is declared in
// recordFields.ts too (checked below), which the field test compares with the backend's columns.
import type { RECORD_FIELDS, RecordField } from './recordFields';

export interface TaskDraft {
  title: string;
  notes?: string | null;
  due_date?: string | null;
  completed_at?: string | null;
  tour_id?: string | null;
  tour_date_id?: string | null;
  artist_id?: string | null;
  created_by?: string | null;
}

export interface Task extends TaskDraft {
  id: string;
  [field: string]: unknown;
}

export interface TourOption {
  id: string;
  name?: string | null;
  artist_id?: string | null;
  artist_name?: string | null;
  status?: string | null;
  deleted_at?: string | null;
  [field: string]: unknown;
}

export interface TaskTemplateItem {
  id: string;
  template_id: string;
  title: string;
  notes?: string | null;
  days_offset?: number | null;
  sort_order?: number | null;
}

export interface ShowDay {
  id: string;
  date?: string | null;
}

/** Compiles only when every field of `Record` is declared for `Table`. */
type DeclaredIn<Table extends keyof typeof RECORD_FIELDS, Record> = Exclude<keyof Record, RecordField<Table> | 'id' | number> extends never ? true : never;

export const TASK_FIELDS_DECLARED: DeclaredIn<'tasks', TaskDraft> = true;
export const TEMPLATE_ITEM_FIELDS_DECLARED: DeclaredIn<'task_template_items', TaskTemplateItem> = true;
