// Copying a response's answers into the day sheet (the card's variant): the backend matches the day and
// asks before replacing values the day sheet already has.

export interface CopyAnswer {
  needs_manual_selection?: boolean;
  available_days?: { id: string; venue_name?: string | null; city?: string | null; date?: string | null }[];
  needs_confirmation?: boolean;
  existing_values?: Record<string, { current: unknown; new: unknown }>;
  tourvane_day_id?: string | null;
  success?: boolean;
  venue_id?: string;
  tour_id?: string;
  updated_fields?: number;
}

export interface CopyCalls {
  invoke: (body: { response_id: string; confirm_overwrite: boolean; manual_day_id: string | null }) => Promise<{ data: CopyAnswer | null; error: { message?: string } | null }>;
  confirm: (request: { title: string; message: string; confirmText: string; cancelText: string }) => Promise<boolean>;
  alert: (text: string) => void;
}

/** Answers the show date that was written, or null when nothing was copied. */
export async function copyResponseToDaySheet(responseId: string, calls: CopyCalls): Promise<string | null> {
  let { data, error } = await calls.invoke({ response_id: responseId, confirm_overwrite: false, manual_day_id: null });
  if (!error && data?.needs_manual_selection) {
    calls.alert('Multiple Tourvane days match this show — open the Conversation panel and use "Copy to Day Sheet" there to pick a specific day.');
    return null;
  }
  if (!error && data?.needs_confirmation) {
    const fields = Object.keys(data.existing_values ?? {});
    const overwrite = await calls.confirm({
      title: 'Replace existing Tourvane values?',
      message: 'The Tourvane day sheet already has values for: ' + fields.join(', ') + '.\n\nOverwrite with the response answers?',
      confirmText: 'Overwrite',
      cancelText: 'Cancel',
    });
    if (!overwrite) return null;
    ({ data, error } = await calls.invoke({ response_id: responseId, confirm_overwrite: true, manual_day_id: data.tourvane_day_id ?? null }));
  }
  if (error || !data?.success) {
    calls.alert('Failed to copy: ' + (error?.message || 'unknown error'));
    return null;
  }
  calls.alert('✅ Copied to Tourvane day sheet (' + (data.updated_fields ?? 0) + ' fields updated)');
  return data.venue_id ?? null;
}
