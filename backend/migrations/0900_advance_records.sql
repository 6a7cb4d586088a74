-- Advancing: the fields of the advance records, who reads and writes them,
-- and the outbox fields an advance e-mail needs.
--
-- Every advance record belongs to a tour: its viewers read, its editors write.
-- Messages (the promoter's form messages and the e-mails of a thread) are
-- written only by the server; the tour's editors may delete them.

-- ---------------------------------------------------------------- fields
ALTER TABLE public.advance_requests
  ADD COLUMN IF NOT EXISTS venue_id text,
  ADD COLUMN IF NOT EXISTS venue_name text,
  ADD COLUMN IF NOT EXISTS show_date text,
  ADD COLUMN IF NOT EXISTS category text,
  ADD COLUMN IF NOT EXISTS recipient_email text,
  ADD COLUMN IF NOT EXISTS cc_emails text,
  ADD COLUMN IF NOT EXISTS status text,
  ADD COLUMN IF NOT EXISTS sent_at timestamptz,
  ADD COLUMN IF NOT EXISTS token text,
  ADD COLUMN IF NOT EXISTS expires_at timestamptz,
  ADD COLUMN IF NOT EXISTS form_template_version integer,
  ADD COLUMN IF NOT EXISTS template_id text,
  ADD COLUMN IF NOT EXISTS opened_at timestamptz,
  -- A request made by "Send Test Email": it never counts for the date's status.
  ADD COLUMN IF NOT EXISTS is_test boolean NOT NULL DEFAULT false,
  -- When the tour team was told about the response (told once).
  ADD COLUMN IF NOT EXISTS response_notified_at timestamptz;
CREATE UNIQUE INDEX IF NOT EXISTS advance_requests_token_key ON public.advance_requests (token);
CREATE INDEX IF NOT EXISTS advance_requests_venue_idx ON public.advance_requests (venue_id);

ALTER TABLE public.advance_responses
  ADD COLUMN IF NOT EXISTS venue_id text,
  ADD COLUMN IF NOT EXISTS category text,
  ADD COLUMN IF NOT EXISTS response_data text,
  ADD COLUMN IF NOT EXISTS submitted_at timestamptz,
  ADD COLUMN IF NOT EXISTS allocation_status text;
-- One response per request.
CREATE UNIQUE INDEX IF NOT EXISTS advance_responses_request_key ON public.advance_responses (advance_request_id);

ALTER TABLE public.advance_form_templates
  ADD COLUMN IF NOT EXISTS tour_id text,
  ADD COLUMN IF NOT EXISTS name text,
  ADD COLUMN IF NOT EXISTS title text,
  ADD COLUMN IF NOT EXISTS description text,
  ADD COLUMN IF NOT EXISTS email_body text,
  ADD COLUMN IF NOT EXISTS email_signoff text,
  ADD COLUMN IF NOT EXISTS email_subject text,
  ADD COLUMN IF NOT EXISTS questions_json text,
  ADD COLUMN IF NOT EXISTS template_attachments text,
  ADD COLUMN IF NOT EXISTS version integer,
  ADD COLUMN IF NOT EXISTS is_active boolean,
  ADD COLUMN IF NOT EXISTS attach_rider boolean,
  ADD COLUMN IF NOT EXISTS rider_id text;
CREATE INDEX IF NOT EXISTS advance_form_templates_tour_id_idx ON public.advance_form_templates (tour_id);

ALTER TABLE public.advance_contact_groups
  ADD COLUMN IF NOT EXISTS venue_id text,
  ADD COLUMN IF NOT EXISTS general_contacts text,
  ADD COLUMN IF NOT EXISTS production_contacts text,
  ADD COLUMN IF NOT EXISTS hospitality_contacts text,
  ADD COLUMN IF NOT EXISTS general_cc_contacts text,
  ADD COLUMN IF NOT EXISTS production_cc_contacts text,
  ADD COLUMN IF NOT EXISTS hospitality_cc_contacts text;

ALTER TABLE public.advance_messages
  ADD COLUMN IF NOT EXISTS advance_request_id text,
  ADD COLUMN IF NOT EXISTS sender_type text,
  ADD COLUMN IF NOT EXISTS sender_email text,
  ADD COLUMN IF NOT EXISTS message text,
  ADD COLUMN IF NOT EXISTS attachments jsonb;
CREATE INDEX IF NOT EXISTS advance_messages_request_idx ON public.advance_messages (advance_request_id);

ALTER TABLE public.advance_email_threads
  ADD COLUMN IF NOT EXISTS venue_id text,
  ADD COLUMN IF NOT EXISTS advance_request_id text,
  ADD COLUMN IF NOT EXISTS category text,
  ADD COLUMN IF NOT EXISTS title text,
  ADD COLUMN IF NOT EXISTS subject text,
  ADD COLUMN IF NOT EXISTS recipient_email text;

ALTER TABLE public.advance_email_messages
  ADD COLUMN IF NOT EXISTS thread_id text,
  ADD COLUMN IF NOT EXISTS advance_request_id text,
  ADD COLUMN IF NOT EXISTS direction text,
  ADD COLUMN IF NOT EXISTS sender_email text,
  ADD COLUMN IF NOT EXISTS from_email text,
  ADD COLUMN IF NOT EXISTS to_email text,
  ADD COLUMN IF NOT EXISTS to_emails jsonb,
  ADD COLUMN IF NOT EXISTS cc_emails jsonb,
  ADD COLUMN IF NOT EXISTS subject text,
  ADD COLUMN IF NOT EXISTS body text,
  ADD COLUMN IF NOT EXISTS sent_at timestamptz,
  ADD COLUMN IF NOT EXISTS attachments jsonb,
  -- The mail provider's id of an inbound message: each is stored once.
  ADD COLUMN IF NOT EXISTS provider_message_id text;
CREATE UNIQUE INDEX IF NOT EXISTS advance_email_messages_provider_key
  ON public.advance_email_messages (provider_message_id) WHERE provider_message_id IS NOT NULL;
CREATE INDEX IF NOT EXISTS advance_email_messages_thread_idx ON public.advance_email_messages (thread_id);

ALTER TABLE public.advance_bookings
  ADD COLUMN IF NOT EXISTS booking_type text,
  ADD COLUMN IF NOT EXISTS booking_reference text,
  ADD COLUMN IF NOT EXISTS booking_date text,
  ADD COLUMN IF NOT EXISTS passengers jsonb,
  ADD COLUMN IF NOT EXISTS status text,
  ADD COLUMN IF NOT EXISTS notes text,
  ADD COLUMN IF NOT EXISTS airline_name text,
  ADD COLUMN IF NOT EXISTS flight_number text,
  ADD COLUMN IF NOT EXISTS departure_airport text,
  ADD COLUMN IF NOT EXISTS arrival_airport text,
  ADD COLUMN IF NOT EXISTS departure_time text,
  ADD COLUMN IF NOT EXISTS arrival_time text,
  ADD COLUMN IF NOT EXISTS departure_timezone text,
  ADD COLUMN IF NOT EXISTS arrival_timezone text,
  ADD COLUMN IF NOT EXISTS baggage_allowance text,
  ADD COLUMN IF NOT EXISTS property_name text,
  ADD COLUMN IF NOT EXISTS hotel_address text,
  ADD COLUMN IF NOT EXISTS hotel_phone text,
  ADD COLUMN IF NOT EXISTS hotel_website text,
  ADD COLUMN IF NOT EXISTS check_in_date text,
  ADD COLUMN IF NOT EXISTS check_out_date text,
  ADD COLUMN IF NOT EXISTS number_of_rooms integer,
  ADD COLUMN IF NOT EXISTS room_type text,
  ADD COLUMN IF NOT EXISTS transport_type text,
  ADD COLUMN IF NOT EXISTS transport_provider text,
  ADD COLUMN IF NOT EXISTS pickup_location text,
  ADD COLUMN IF NOT EXISTS dropoff_location text,
  ADD COLUMN IF NOT EXISTS pickup_time text,
  ADD COLUMN IF NOT EXISTS dropoff_time text,
  ADD COLUMN IF NOT EXISTS vehicle_details text,
  ADD COLUMN IF NOT EXISTS file_url text,
  ADD COLUMN IF NOT EXISTS file_name text,
  ADD COLUMN IF NOT EXISTS ai_parsed boolean,
  ADD COLUMN IF NOT EXISTS sync_status text,
  ADD COLUMN IF NOT EXISTS last_synced_at timestamptz,
  ADD COLUMN IF NOT EXISTS linked_accommodation_id text,
  ADD COLUMN IF NOT EXISTS linked_travel_info_id text;

ALTER TABLE public.advance_allocations ADD COLUMN IF NOT EXISTS venue_id text;
ALTER TABLE public.advance_tourvane_mappings ADD COLUMN IF NOT EXISTS venue_id text;

-- The state of a mail-provider sign-in; the code arrives through the browser.
ALTER TABLE public.pending_oauth_authorizations ADD COLUMN IF NOT EXISTS oauth_code text;

-- What the user's store mirrors of a mailbox connection: status only, never a token.
ALTER TABLE public.email_connections
  ADD COLUMN IF NOT EXISTS provider text,
  ADD COLUMN IF NOT EXISTS connected_email text,
  ADD COLUMN IF NOT EXISTS token_saved boolean,
  ADD COLUMN IF NOT EXISTS last_sync timestamptz,
  ADD COLUMN IF NOT EXISTS token_expires_at timestamptz;

-- ---------------------------------------------------------------- outbox
-- An advance e-mail goes out from the product sender under the user's name,
-- with copies, a Reply-To to the user, threading headers and stored files.
ALTER TABLE public.mail_outbox
  ADD COLUMN IF NOT EXISTS cc_recipients jsonb,
  ADD COLUMN IF NOT EXISTS reply_to text,
  ADD COLUMN IF NOT EXISTS sender_name text,
  ADD COLUMN IF NOT EXISTS message_id text,
  ADD COLUMN IF NOT EXISTS in_reply_to text,
  ADD COLUMN IF NOT EXISTS attachments jsonb;

-- ---------------------------------------------------------------- access
-- Every advance record hangs on its tour alone (a request's template_id names
-- an advance template, not a task template). Templates made before they had
-- a tour stay with their artist.
UPDATE tourvane_internal.access_rules SET parents = '{tour_id}'
WHERE table_name IN ('advance_requests', 'advance_responses', 'advance_contact_groups', 'advance_messages',
                     'advance_email_threads', 'advance_email_messages', 'advance_bookings', 'advance_allocations',
                     'advance_tourvane_mappings');
UPDATE tourvane_internal.access_rules SET parents = '{tour_id,artist_id}' WHERE table_name = 'advance_form_templates';
-- Only the server writes messages; the tour's editors may remove them.
UPDATE tourvane_internal.access_rules SET insert_rule = 'nobody', update_rule = 'nobody'
WHERE table_name IN ('advance_messages', 'advance_email_messages');
-- Responses come through the public form's procedure; the team reads them.
UPDATE tourvane_internal.access_rules SET insert_rule = 'nobody', update_rule = 'nobody'
WHERE table_name = 'advance_responses';

SELECT tourvane_internal.apply_access_rule(t) FROM unnest(ARRAY[
  'advance_requests', 'advance_responses', 'advance_contact_groups', 'advance_messages', 'advance_email_threads',
  'advance_email_messages', 'advance_bookings', 'advance_allocations', 'advance_tourvane_mappings',
  'advance_form_templates']) AS t;

-- Mailbox tokens: encrypted with the server's key, in a schema no client role reaches.
CREATE TABLE IF NOT EXISTS tourvane_internal.mail_tokens (
  user_id text NOT NULL,
  provider text NOT NULL,
  connected_email text,
  access_token_sealed bytea,
  refresh_token_sealed bytea,
  token_expires_at timestamptz,
  updated_at timestamptz NOT NULL DEFAULT now(),
  PRIMARY KEY (user_id, provider)
);
REVOKE ALL ON tourvane_internal.mail_tokens FROM PUBLIC;
