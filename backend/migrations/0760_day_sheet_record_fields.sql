-- The fields the day sheet's contacts, notes, attachments, venue details and
-- guest list write. Counts and positions are integers, lists jsonb,
-- coordinates numeric; rich text (notes, content) is text holding HTML.

ALTER TABLE public.tourvane_contacts
  ADD COLUMN IF NOT EXISTS name text,
  ADD COLUMN IF NOT EXISTS role text,
  ADD COLUMN IF NOT EXISTS phone text,
  ADD COLUMN IF NOT EXISTS email text,
  ADD COLUMN IF NOT EXISTS notes text;

-- status: "approved" or "pending" (absent reads as approved); submitted_by is
-- the e-mail address of whoever submitted a pending note.
ALTER TABLE public.tourvane_notes
  ADD COLUMN IF NOT EXISTS section text,
  ADD COLUMN IF NOT EXISTS content text,
  ADD COLUMN IF NOT EXISTS status text,
  ADD COLUMN IF NOT EXISTS submitted_by text,
  ADD COLUMN IF NOT EXISTS sort_order integer;

-- visible_to: e-mail addresses; empty or absent means everyone on the tour.
ALTER TABLE public.tourvane_attachments
  ADD COLUMN IF NOT EXISTS file_name text,
  ADD COLUMN IF NOT EXISTS file_type text,
  ADD COLUMN IF NOT EXISTS description text,
  ADD COLUMN IF NOT EXISTS uploaded_by text,
  ADD COLUMN IF NOT EXISTS visible_to jsonb;

-- visibility_mode "canonical_hidden" marks a row that hides the directory
-- venue's shared information on its day.
ALTER TABLE public.tourvane_venue_details
  ADD COLUMN IF NOT EXISTS address text,
  ADD COLUMN IF NOT EXISTS phone text,
  ADD COLUMN IF NOT EXISTS website text,
  ADD COLUMN IF NOT EXISTS notes text,
  ADD COLUMN IF NOT EXISTS venue_type text,
  ADD COLUMN IF NOT EXISTS capacity integer,
  ADD COLUMN IF NOT EXISTS age_restriction text,
  ADD COLUMN IF NOT EXISTS stage_dimensions text,
  ADD COLUMN IF NOT EXISTS power_info text,
  ADD COLUMN IF NOT EXISTS loading_dock_info text,
  ADD COLUMN IF NOT EXISTS parking_info text,
  ADD COLUMN IF NOT EXISTS wifi_info text,
  ADD COLUMN IF NOT EXISTS production_office_phone text,
  ADD COLUMN IF NOT EXISTS box_office_phone text,
  ADD COLUMN IF NOT EXISTS latitude numeric,
  ADD COLUMN IF NOT EXISTS longitude numeric,
  ADD COLUMN IF NOT EXISTS visibility_mode text,
  ADD COLUMN IF NOT EXISTS visible_user_ids jsonb;

-- requested_by: e-mail of whoever entered the guest; visible_to as for attachments.
ALTER TABLE public.guest_list_entries
  ADD COLUMN IF NOT EXISTS guest_name text,
  ADD COLUMN IF NOT EXISTS pass_type text,
  ADD COLUMN IF NOT EXISTS priority text,
  ADD COLUMN IF NOT EXISTS plus_ones integer,
  ADD COLUMN IF NOT EXISTS contact_email text,
  ADD COLUMN IF NOT EXISTS contact_phone text,
  ADD COLUMN IF NOT EXISTS payment_status text,
  ADD COLUMN IF NOT EXISTS notes text,
  ADD COLUMN IF NOT EXISTS status text,
  ADD COLUMN IF NOT EXISTS requested_by text,
  ADD COLUMN IF NOT EXISTS visible_to jsonb;

ALTER TABLE public.guest_list_limits ADD COLUMN IF NOT EXISTS max_guests integer;
