// The directory's backend calls: table reads, the public submission procedures, the administrators'
// procedures and the shared-documents bucket. Every call answers its data or throws an Error carrying the
// backend's message.
import { orThrow, remoteActions } from '../backend/remoteActions';
import { invokeEdgeFunction } from '../backend/edgeFunctionInvoker';
import { VENUE_SPECS_BUCKET } from '../documents/storedFiles/specFiles';
import type { CanonicalVenue } from './venueRecord';

export const PUBLIC_LIST_COLUMNS = 'id, name, city, country, region, capacity, cap_band, venue_type';

export type PublicVenueRow = Pick<CanonicalVenue, 'id' | 'name' | 'city' | 'country' | 'region' | 'capacity' | 'cap_band' | 'venue_type'>;

export interface VenueSubmission {
  id: string;
  kind: 'new_venue' | 'edit_proposal';
  venue_id: string | null;
  proposed_data: Record<string, string>;
  submitter_email: string;
  submitter_name: string | null;
  submitter_relationship: string | null;
  submitter_notes: string | null;
  status: 'pending' | 'approved' | 'rejected';
  created_at: string;
  review_notes: string | null;
}

export const listPublicVenues = async (): Promise<PublicVenueRow[]> =>
  (orThrow(await remoteActions.read('venues', { columns: PUBLIC_LIST_COLUMNS, order: { field: 'name', ascending: true } }, 'Loading the directory')) ?? []) as PublicVenueRow[];

export const readVenue = async (id: string): Promise<CanonicalVenue | null> =>
  orThrow(await remoteActions.readOne<CanonicalVenue>('venues', id, '*', 'Loading the venue'));

export const listAllVenues = async (): Promise<CanonicalVenue[]> =>
  (orThrow(await remoteActions.read('venues', { order: { field: 'name', ascending: true } }, 'Loading the directory')) ?? []) as CanonicalVenue[];

export interface SubmissionInput {
  kind: 'new_venue' | 'edit_proposal';
  venueId: string | null;
  proposedData: Record<string, string>;
  email: string;
  name: string | null;
  relationship: string | null;
  notes: string | null;
}

/** Stores a submission; the answer is its id only (the confirmation secret is mailed, never answered). */
export async function submitVenue(input: SubmissionInput): Promise<{ id: string }> {
  return orThrow(
    await remoteActions.call('public_submit_venue', {
      p_kind: input.kind,
      p_venue_id: input.venueId,
      p_proposed_data: input.proposedData,
      p_submitter_email: input.email,
      p_submitter_name: input.name,
      p_submitter_relationship: input.relationship,
      p_submitter_notes: input.notes,
    }),
  ) as { id: string };
}

/** Asks the backend to mail the confirmation link to the address stored with the submission. */
export async function sendSubmissionVerification(submissionId: string): Promise<void> {
  const { error } = await invokeEdgeFunction('send-venue-submission-verification', { submission_id: submissionId });
  if (error) throw new Error(error.message);
}

export async function verifySubmission(token: string): Promise<{ id: string; kind: string; venue_id: string | null }> {
  return orThrow(await remoteActions.call('public_verify_venue_submission', { p_token: token })) as { id: string; kind: string; venue_id: string | null };
}

export const listSubmissions = async (status: string): Promise<VenueSubmission[]> =>
  (orThrow(await remoteActions.call('admin_list_venue_submissions', { p_status: status })) as VenueSubmission[] | null) ?? [];

export const approveSubmission = async (id: string): Promise<void> => {
  orThrow(await remoteActions.call('admin_approve_venue_submission', { p_submission_id: id, p_notes: null }));
};

export const rejectSubmission = async (id: string): Promise<void> => {
  orThrow(await remoteActions.call('admin_reject_venue_submission', { p_submission_id: id, p_notes: null }));
};

export const updateVenue = async (id: string, patch: Record<string, string>): Promise<CanonicalVenue> =>
  orThrow(await remoteActions.call('admin_update_venue', { p_venue_id: id, p_patch: patch })) as CanonicalVenue;

export const deleteVenue = async (id: string): Promise<void> => {
  orThrow(await remoteActions.call('admin_delete_venue', { p_venue_id: id }));
};

export const removeVenueSpec = async (venueId: string, url: string): Promise<void> => {
  orThrow(await remoteActions.call('admin_remove_venue_spec_pdf', { p_venue_id: venueId, p_url: url }));
};

export const appendVenueSpec = async (venueId: string, url: string, filename: string): Promise<void> => {
  orThrow(await remoteActions.call('append_venue_spec_pdf', { p_venue_id: venueId, p_url: url, p_filename: filename }));
};

/** Stores a file in "venue-specs" and answers its public address; failures read "Upload failed: " + message. */
export async function uploadVenueSpec(path: string, file: Blob, contentType: string): Promise<string> {
  const { error } = await remoteActions.upload(VENUE_SPECS_BUCKET, path, file, { contentType });
  if (error) throw new Error('Upload failed: ' + error.message);
  return remoteActions.publicUrl(VENUE_SPECS_BUCKET, path);
}
