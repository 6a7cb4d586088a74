-- Data tables. Every table keeps the client's own ids (`id text`), and the
-- client's created_at/updated_at; a trigger only fills them when absent.
-- Most entity tables carry just the fields named so far plus the columns that
-- tie a row to its owner (tour_id, artist_id, rider_pack_id, created_by);
-- later migrations add fields as features arrive.

CREATE SCHEMA IF NOT EXISTS tourvane_internal;

CREATE FUNCTION tourvane_internal.fill_row_timestamps() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF TG_OP = 'INSERT' THEN
    NEW.created_at := coalesce(NEW.created_at, now());
    NEW.updated_at := coalesce(NEW.updated_at, NEW.created_at);
  ELSE
    NEW.created_at := coalesce(NEW.created_at, OLD.created_at);
    NEW.updated_at := coalesce(NEW.updated_at, OLD.updated_at);
  END IF;
  RETURN NEW;
END
$$;

CREATE TABLE public.profiles (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text,
  email text,
  full_name text,
  role text NOT NULL DEFAULT 'user' CHECK (role IN ('user', 'admin', 'developer')),
  profile_image_url text,
  avatar_url text,
  photo_url text,
  light_mode boolean,
  home_timezone text,
  current_timezone text,
  morning_digest_enabled boolean,
  accessible_tour_ids jsonb,
  editable_tour_ids jsonb,
  assigned_artist_names jsonb
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.profiles FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.profiles ENABLE ROW LEVEL SECURITY;
CREATE INDEX profiles_updated_at_idx ON public.profiles (updated_at);

CREATE TABLE public.user_roles (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text,
  email text,
  role text
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.user_roles FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.user_roles ENABLE ROW LEVEL SECURITY;
CREATE INDEX user_roles_updated_at_idx ON public.user_roles (updated_at);

CREATE TABLE public.artists (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text,
  name text,
  owner_email text,
  logo_url text,
  image_url text
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.artists FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.artists ENABLE ROW LEVEL SECURITY;
CREATE INDEX artists_updated_at_idx ON public.artists (updated_at);

CREATE TABLE public.artist_members (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text,
  artist_id text NOT NULL REFERENCES public.artists (id) ON DELETE CASCADE,
  user_id text,
  invited_email text,
  role text NOT NULL DEFAULT 'viewer' CHECK (role IN ('admin', 'editor', 'viewer'))
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.artist_members FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.artist_members ENABLE ROW LEVEL SECURITY;
CREATE INDEX artist_members_artist_id_idx ON public.artist_members (artist_id);
CREATE INDEX artist_members_user_id_idx ON public.artist_members (user_id);
CREATE INDEX artist_members_updated_at_idx ON public.artist_members (updated_at);

CREATE TABLE public.user_module_access (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text,
  artist_member_id text NOT NULL REFERENCES public.artist_members (id) ON DELETE CASCADE,
  module text NOT NULL CHECK (module IN ('budgeting', 'on_the_road', 'tourvane', 'riders', 'advance', 'merch'))
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.user_module_access FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.user_module_access ENABLE ROW LEVEL SECURITY;
CREATE INDEX user_module_access_artist_member_id_idx ON public.user_module_access (artist_member_id);
CREATE INDEX user_module_access_updated_at_idx ON public.user_module_access (updated_at);

CREATE TABLE public.organisations (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text,
  name text
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.organisations FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.organisations ENABLE ROW LEVEL SECURITY;
CREATE INDEX organisations_updated_at_idx ON public.organisations (updated_at);

CREATE TABLE public.organisation_members (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text,
  organisation_id text,
  user_id text,
  org_role text
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.organisation_members FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.organisation_members ENABLE ROW LEVEL SECURITY;
CREATE INDEX organisation_members_user_id_idx ON public.organisation_members (user_id);
CREATE INDEX organisation_members_updated_at_idx ON public.organisation_members (updated_at);

CREATE TABLE public.tours (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text,
  name text,
  artist_id text REFERENCES public.artists (id) ON DELETE SET NULL,
  artist_name text,
  organisation_id text
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.tours FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.tours ENABLE ROW LEVEL SECURITY;
CREATE INDEX tours_artist_id_idx ON public.tours (artist_id);
CREATE INDEX tours_updated_at_idx ON public.tours (updated_at);

CREATE TABLE public.tour_members (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text,
  tour_id text NOT NULL REFERENCES public.tours (id) ON DELETE CASCADE,
  user_id text,
  tour_role text NOT NULL DEFAULT 'viewer' CHECK (tour_role IN ('admin', 'editor', 'commenter', 'viewer')),
  invited_email text
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.tour_members FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.tour_members ENABLE ROW LEVEL SECURITY;
CREATE INDEX tour_members_tour_id_idx ON public.tour_members (tour_id);
CREATE INDEX tour_members_user_id_idx ON public.tour_members (user_id);
CREATE INDEX tour_members_updated_at_idx ON public.tour_members (updated_at);

CREATE TABLE public.notifications (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text,
  user_id text,
  title text,
  message text,
  link text,
  is_read boolean NOT NULL DEFAULT false
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.notifications FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.notifications ENABLE ROW LEVEL SECURITY;
CREATE INDEX notifications_user_id_idx ON public.notifications (user_id);
CREATE INDEX notifications_updated_at_idx ON public.notifications (updated_at);

CREATE TABLE public.device_push_tokens (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text,
  user_id text,
  token text NOT NULL UNIQUE,
  platform text,
  last_seen_at timestamptz
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.device_push_tokens FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.device_push_tokens ENABLE ROW LEVEL SECURITY;
CREATE INDEX device_push_tokens_user_id_idx ON public.device_push_tokens (user_id);
CREATE INDEX device_push_tokens_updated_at_idx ON public.device_push_tokens (updated_at);

CREATE TABLE public.pending_oauth_authorizations (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text,
  user_id text,
  provider text,
  state text,
  expires_at timestamptz
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.pending_oauth_authorizations FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.pending_oauth_authorizations ENABLE ROW LEVEL SECURITY;
CREATE INDEX pending_oauth_authorizations_user_id_idx ON public.pending_oauth_authorizations (user_id);
CREATE INDEX pending_oauth_authorizations_updated_at_idx ON public.pending_oauth_authorizations (updated_at);

CREATE TABLE public.crew_members (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text,
  artist_name text,
  artist_id text
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.crew_members FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.crew_members ENABLE ROW LEVEL SECURITY;
CREATE INDEX crew_members_artist_id_idx ON public.crew_members (artist_id);
CREATE INDEX crew_members_updated_at_idx ON public.crew_members (updated_at);

CREATE TABLE public.artist_permissions (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text,
  artist_id text,
  user_email text
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.artist_permissions FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.artist_permissions ENABLE ROW LEVEL SECURITY;
CREATE INDEX artist_permissions_artist_id_idx ON public.artist_permissions (artist_id);
CREATE INDEX artist_permissions_updated_at_idx ON public.artist_permissions (updated_at);

CREATE TABLE public.artist_contacts (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text,
  artist_id text
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.artist_contacts FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.artist_contacts ENABLE ROW LEVEL SECURITY;
CREATE INDEX artist_contacts_artist_id_idx ON public.artist_contacts (artist_id);
CREATE INDEX artist_contacts_updated_at_idx ON public.artist_contacts (updated_at);

CREATE TABLE public.artist_access_requests (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text,
  artist_id text
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.artist_access_requests FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.artist_access_requests ENABLE ROW LEVEL SECURITY;
CREATE INDEX artist_access_requests_artist_id_idx ON public.artist_access_requests (artist_id);
CREATE INDEX artist_access_requests_updated_at_idx ON public.artist_access_requests (updated_at);

CREATE TABLE public.artist_vehicles (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text,
  artist_id text
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.artist_vehicles FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.artist_vehicles ENABLE ROW LEVEL SECURITY;
CREATE INDEX artist_vehicles_artist_id_idx ON public.artist_vehicles (artist_id);
CREATE INDEX artist_vehicles_updated_at_idx ON public.artist_vehicles (updated_at);

CREATE TABLE public.rider_packs (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text,
  artist_id text
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.rider_packs FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.rider_packs ENABLE ROW LEVEL SECURITY;
CREATE INDEX rider_packs_artist_id_idx ON public.rider_packs (artist_id);
CREATE INDEX rider_packs_updated_at_idx ON public.rider_packs (updated_at);

CREATE TABLE public.rider_templates (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text,
  name text,
  description text,
  artist_id text,
  is_system_template boolean NOT NULL DEFAULT false,
  template_data jsonb
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.rider_templates FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.rider_templates ENABLE ROW LEVEL SECURITY;
CREATE INDEX rider_templates_artist_id_idx ON public.rider_templates (artist_id);
CREATE INDEX rider_templates_updated_at_idx ON public.rider_templates (updated_at);

CREATE TABLE public.rider_stage_plots (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text,
  rider_pack_id text,
  image_url text
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.rider_stage_plots FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.rider_stage_plots ENABLE ROW LEVEL SECURITY;
CREATE INDEX rider_stage_plots_rider_pack_id_idx ON public.rider_stage_plots (rider_pack_id);
CREATE INDEX rider_stage_plots_updated_at_idx ON public.rider_stage_plots (updated_at);

CREATE TABLE public.rider_channels (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text,
  rider_pack_id text
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.rider_channels FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.rider_channels ENABLE ROW LEVEL SECURITY;
CREATE INDEX rider_channels_rider_pack_id_idx ON public.rider_channels (rider_pack_id);
CREATE INDEX rider_channels_updated_at_idx ON public.rider_channels (updated_at);

CREATE TABLE public.rider_hospitality (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text,
  rider_pack_id text
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.rider_hospitality FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.rider_hospitality ENABLE ROW LEVEL SECURITY;
CREATE INDEX rider_hospitality_rider_pack_id_idx ON public.rider_hospitality (rider_pack_id);
CREATE INDEX rider_hospitality_updated_at_idx ON public.rider_hospitality (updated_at);

CREATE TABLE public.rider_backline (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text,
  rider_pack_id text
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.rider_backline FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.rider_backline ENABLE ROW LEVEL SECURITY;
CREATE INDEX rider_backline_rider_pack_id_idx ON public.rider_backline (rider_pack_id);
CREATE INDEX rider_backline_updated_at_idx ON public.rider_backline (updated_at);

CREATE TABLE public.rider_attachments (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text,
  rider_pack_id text,
  file_url text
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.rider_attachments FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.rider_attachments ENABLE ROW LEVEL SECURITY;
CREATE INDEX rider_attachments_rider_pack_id_idx ON public.rider_attachments (rider_pack_id);
CREATE INDEX rider_attachments_updated_at_idx ON public.rider_attachments (updated_at);

CREATE TABLE public.rider_comments (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text,
  rider_pack_id text
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.rider_comments FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.rider_comments ENABLE ROW LEVEL SECURITY;
CREATE INDEX rider_comments_rider_pack_id_idx ON public.rider_comments (rider_pack_id);
CREATE INDEX rider_comments_updated_at_idx ON public.rider_comments (updated_at);

CREATE TABLE public.rider_assets (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text,
  rider_pack_id text
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.rider_assets FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.rider_assets ENABLE ROW LEVEL SECURITY;
CREATE INDEX rider_assets_rider_pack_id_idx ON public.rider_assets (rider_pack_id);
CREATE INDEX rider_assets_updated_at_idx ON public.rider_assets (updated_at);

CREATE TABLE public.rider_custom_sections (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text,
  rider_pack_id text
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.rider_custom_sections FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.rider_custom_sections ENABLE ROW LEVEL SECURITY;
CREATE INDEX rider_custom_sections_rider_pack_id_idx ON public.rider_custom_sections (rider_pack_id);
CREATE INDEX rider_custom_sections_updated_at_idx ON public.rider_custom_sections (updated_at);

CREATE TABLE public.rider_party_members (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text,
  rider_pack_id text
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.rider_party_members FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.rider_party_members ENABLE ROW LEVEL SECURITY;
CREATE INDEX rider_party_members_rider_pack_id_idx ON public.rider_party_members (rider_pack_id);
CREATE INDEX rider_party_members_updated_at_idx ON public.rider_party_members (updated_at);

CREATE TABLE public.tour_dates (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text,
  tour_id text,
  date text
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.tour_dates FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.tour_dates ENABLE ROW LEVEL SECURITY;
CREATE INDEX tour_dates_tour_id_idx ON public.tour_dates (tour_id);
CREATE INDEX tour_dates_updated_at_idx ON public.tour_dates (updated_at);

CREATE TABLE public.expenses (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text,
  tour_id text,
  amount numeric,
  receipt_url text
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.expenses FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.expenses ENABLE ROW LEVEL SECURITY;
CREATE INDEX expenses_tour_id_idx ON public.expenses (tour_id);
CREATE INDEX expenses_updated_at_idx ON public.expenses (updated_at);

CREATE TABLE public.income (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text,
  tour_id text,
  amount numeric,
  amount_gbp numeric,
  guaranteed_amount numeric,
  potential_amount numeric,
  guaranteed_amount_gbp numeric,
  potential_amount_gbp numeric,
  guaranteed_net_gbp numeric,
  potential_net_gbp numeric,
  net_income_gbp numeric,
  confidence_level numeric
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.income FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.income ENABLE ROW LEVEL SECURITY;
CREATE INDEX income_tour_id_idx ON public.income (tour_id);
CREATE INDEX income_updated_at_idx ON public.income (updated_at);

CREATE TABLE public.budgets (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text,
  tour_id text
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.budgets FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.budgets ENABLE ROW LEVEL SECURITY;
CREATE INDEX budgets_tour_id_idx ON public.budgets (tour_id);
CREATE INDEX budgets_updated_at_idx ON public.budgets (updated_at);

CREATE TABLE public.budget_items (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text,
  tour_id text
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.budget_items FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.budget_items ENABLE ROW LEVEL SECURITY;
CREATE INDEX budget_items_tour_id_idx ON public.budget_items (tour_id);
CREATE INDEX budget_items_updated_at_idx ON public.budget_items (updated_at);

CREATE TABLE public.budget_allocations (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text,
  tour_id text
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.budget_allocations FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.budget_allocations ENABLE ROW LEVEL SECURITY;
CREATE INDEX budget_allocations_tour_id_idx ON public.budget_allocations (tour_id);
CREATE INDEX budget_allocations_updated_at_idx ON public.budget_allocations (updated_at);

CREATE TABLE public.salary_line_items (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text,
  tour_id text,
  show_day_rate numeric,
  travel_day_rate numeric,
  number_of_show_days numeric,
  number_of_travel_days numeric,
  per_diem_rate numeric,
  total_cost numeric,
  "order" numeric
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.salary_line_items FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.salary_line_items ENABLE ROW LEVEL SECURITY;
CREATE INDEX salary_line_items_tour_id_idx ON public.salary_line_items (tour_id);
CREATE INDEX salary_line_items_updated_at_idx ON public.salary_line_items (updated_at);

CREATE TABLE public.accommodation_line_items (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text,
  tour_id text,
  number_of_rooms numeric,
  rate_per_room numeric,
  total_cost numeric,
  "order" numeric
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.accommodation_line_items FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.accommodation_line_items ENABLE ROW LEVEL SECURITY;
CREATE INDEX accommodation_line_items_tour_id_idx ON public.accommodation_line_items (tour_id);
CREATE INDEX accommodation_line_items_updated_at_idx ON public.accommodation_line_items (updated_at);

CREATE TABLE public.bus_expense_items (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text,
  tour_id text
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.bus_expense_items FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.bus_expense_items ENABLE ROW LEVEL SECURITY;
CREATE INDEX bus_expense_items_tour_id_idx ON public.bus_expense_items (tour_id);
CREATE INDEX bus_expense_items_updated_at_idx ON public.bus_expense_items (updated_at);

CREATE TABLE public.manual_actuals (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text,
  tour_id text
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.manual_actuals FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.manual_actuals ENABLE ROW LEVEL SECURITY;
CREATE INDEX manual_actuals_tour_id_idx ON public.manual_actuals (tour_id);
CREATE INDEX manual_actuals_updated_at_idx ON public.manual_actuals (updated_at);

CREATE TABLE public.actual_adjustments (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text,
  tour_id text
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.actual_adjustments FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.actual_adjustments ENABLE ROW LEVEL SECURITY;
CREATE INDEX actual_adjustments_tour_id_idx ON public.actual_adjustments (tour_id);
CREATE INDEX actual_adjustments_updated_at_idx ON public.actual_adjustments (updated_at);

CREATE TABLE public.cash_entries (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text,
  tour_id text
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.cash_entries FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.cash_entries ENABLE ROW LEVEL SECURITY;
CREATE INDEX cash_entries_tour_id_idx ON public.cash_entries (tour_id);
CREATE INDEX cash_entries_updated_at_idx ON public.cash_entries (updated_at);

CREATE TABLE public.travel_plans (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text,
  tour_id text
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.travel_plans FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.travel_plans ENABLE ROW LEVEL SECURITY;
CREATE INDEX travel_plans_tour_id_idx ON public.travel_plans (tour_id);
CREATE INDEX travel_plans_updated_at_idx ON public.travel_plans (updated_at);

CREATE TABLE public.advance_contact_groups (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text,
  tour_id text
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.advance_contact_groups FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.advance_contact_groups ENABLE ROW LEVEL SECURITY;
CREATE INDEX advance_contact_groups_tour_id_idx ON public.advance_contact_groups (tour_id);
CREATE INDEX advance_contact_groups_updated_at_idx ON public.advance_contact_groups (updated_at);

CREATE TABLE public.advance_requests (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text,
  tour_id text
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.advance_requests FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.advance_requests ENABLE ROW LEVEL SECURITY;
CREATE INDEX advance_requests_tour_id_idx ON public.advance_requests (tour_id);
CREATE INDEX advance_requests_updated_at_idx ON public.advance_requests (updated_at);

CREATE TABLE public.custom_budget_categories (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text,
  tour_id text
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.custom_budget_categories FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.custom_budget_categories ENABLE ROW LEVEL SECURITY;
CREATE INDEX custom_budget_categories_tour_id_idx ON public.custom_budget_categories (tour_id);
CREATE INDEX custom_budget_categories_updated_at_idx ON public.custom_budget_categories (updated_at);

CREATE TABLE public.budget_notes (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text,
  tour_id text
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.budget_notes FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.budget_notes ENABLE ROW LEVEL SECURITY;
CREATE INDEX budget_notes_tour_id_idx ON public.budget_notes (tour_id);
CREATE INDEX budget_notes_updated_at_idx ON public.budget_notes (updated_at);

CREATE TABLE public.tourvane_venue_details (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text,
  tour_id text,
  venue_id text
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.tourvane_venue_details FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.tourvane_venue_details ENABLE ROW LEVEL SECURITY;
CREATE INDEX tourvane_venue_details_tour_id_idx ON public.tourvane_venue_details (tour_id);
CREATE INDEX tourvane_venue_details_updated_at_idx ON public.tourvane_venue_details (updated_at);

CREATE TABLE public.tourvane_travel_info (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text,
  tour_id text,
  venue_id text
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.tourvane_travel_info FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.tourvane_travel_info ENABLE ROW LEVEL SECURITY;
CREATE INDEX tourvane_travel_info_tour_id_idx ON public.tourvane_travel_info (tour_id);
CREATE INDEX tourvane_travel_info_updated_at_idx ON public.tourvane_travel_info (updated_at);

CREATE TABLE public.tourvane_schedule_items (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text,
  tour_id text,
  venue_id text
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.tourvane_schedule_items FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.tourvane_schedule_items ENABLE ROW LEVEL SECURITY;
CREATE INDEX tourvane_schedule_items_tour_id_idx ON public.tourvane_schedule_items (tour_id);
CREATE INDEX tourvane_schedule_items_updated_at_idx ON public.tourvane_schedule_items (updated_at);

CREATE TABLE public.tourvane_contacts (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text,
  tour_id text,
  venue_id text
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.tourvane_contacts FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.tourvane_contacts ENABLE ROW LEVEL SECURITY;
CREATE INDEX tourvane_contacts_tour_id_idx ON public.tourvane_contacts (tour_id);
CREATE INDEX tourvane_contacts_updated_at_idx ON public.tourvane_contacts (updated_at);

CREATE TABLE public.tourvane_attachments (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text,
  tour_id text,
  venue_id text,
  file_url text
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.tourvane_attachments FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.tourvane_attachments ENABLE ROW LEVEL SECURITY;
CREATE INDEX tourvane_attachments_tour_id_idx ON public.tourvane_attachments (tour_id);
CREATE INDEX tourvane_attachments_updated_at_idx ON public.tourvane_attachments (updated_at);

CREATE TABLE public.tourvane_notes (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text,
  tour_id text,
  venue_id text
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.tourvane_notes FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.tourvane_notes ENABLE ROW LEVEL SECURITY;
CREATE INDEX tourvane_notes_tour_id_idx ON public.tourvane_notes (tour_id);
CREATE INDEX tourvane_notes_updated_at_idx ON public.tourvane_notes (updated_at);

CREATE TABLE public.accommodations (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text,
  tour_id text,
  venue_id text
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.accommodations FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.accommodations ENABLE ROW LEVEL SECURITY;
CREATE INDEX accommodations_tour_id_idx ON public.accommodations (tour_id);
CREATE INDEX accommodations_updated_at_idx ON public.accommodations (updated_at);

CREATE TABLE public.guest_list_entries (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text,
  tour_id text,
  venue_id text,
  tour_date_id text
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.guest_list_entries FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.guest_list_entries ENABLE ROW LEVEL SECURITY;
CREATE INDEX guest_list_entries_tour_id_idx ON public.guest_list_entries (tour_id);
CREATE INDEX guest_list_entries_updated_at_idx ON public.guest_list_entries (updated_at);

CREATE TABLE public.guest_list_limits (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text,
  tour_id text,
  venue_id text
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.guest_list_limits FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.guest_list_limits ENABLE ROW LEVEL SECURITY;
CREATE INDEX guest_list_limits_tour_id_idx ON public.guest_list_limits (tour_id);
CREATE INDEX guest_list_limits_updated_at_idx ON public.guest_list_limits (updated_at);

CREATE TABLE public.day_type_overrides (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text,
  tour_id text,
  venue_id text
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.day_type_overrides FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.day_type_overrides ENABLE ROW LEVEL SECURITY;
CREATE INDEX day_type_overrides_tour_id_idx ON public.day_type_overrides (tour_id);
CREATE INDEX day_type_overrides_updated_at_idx ON public.day_type_overrides (updated_at);

CREATE TABLE public.tour_fleet (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text,
  tour_id text
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.tour_fleet FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.tour_fleet ENABLE ROW LEVEL SECURITY;
CREATE INDEX tour_fleet_tour_id_idx ON public.tour_fleet (tour_id);
CREATE INDEX tour_fleet_updated_at_idx ON public.tour_fleet (updated_at);

CREATE TABLE public.travel_leg_vehicles (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text,
  tour_id text
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.travel_leg_vehicles FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.travel_leg_vehicles ENABLE ROW LEVEL SECURITY;
CREATE INDEX travel_leg_vehicles_tour_id_idx ON public.travel_leg_vehicles (tour_id);
CREATE INDEX travel_leg_vehicles_updated_at_idx ON public.travel_leg_vehicles (updated_at);

CREATE TABLE public.tourvane_tasks (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text,
  tour_id text
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.tourvane_tasks FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.tourvane_tasks ENABLE ROW LEVEL SECURITY;
CREATE INDEX tourvane_tasks_tour_id_idx ON public.tourvane_tasks (tour_id);
CREATE INDEX tourvane_tasks_updated_at_idx ON public.tourvane_tasks (updated_at);

CREATE TABLE public.rapid_budgets (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text,
  tour_id text
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.rapid_budgets FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.rapid_budgets ENABLE ROW LEVEL SECURITY;
CREATE INDEX rapid_budgets_tour_id_idx ON public.rapid_budgets (tour_id);
CREATE INDEX rapid_budgets_updated_at_idx ON public.rapid_budgets (updated_at);

CREATE TABLE public.budget_snapshots (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text,
  tour_id text
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.budget_snapshots FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.budget_snapshots ENABLE ROW LEVEL SECURITY;
CREATE INDEX budget_snapshots_tour_id_idx ON public.budget_snapshots (tour_id);
CREATE INDEX budget_snapshots_updated_at_idx ON public.budget_snapshots (updated_at);

CREATE TABLE public.funding_sources (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text,
  tour_id text
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.funding_sources FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.funding_sources ENABLE ROW LEVEL SECURITY;
CREATE INDEX funding_sources_tour_id_idx ON public.funding_sources (tour_id);
CREATE INDEX funding_sources_updated_at_idx ON public.funding_sources (updated_at);

CREATE TABLE public.tour_module_links (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text,
  tour_id text
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.tour_module_links FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.tour_module_links ENABLE ROW LEVEL SECURITY;
CREATE INDEX tour_module_links_tour_id_idx ON public.tour_module_links (tour_id);
CREATE INDEX tour_module_links_updated_at_idx ON public.tour_module_links (updated_at);

CREATE TABLE public.comments (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text,
  tour_id text
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.comments FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.comments ENABLE ROW LEVEL SECURITY;
CREATE INDEX comments_tour_id_idx ON public.comments (tour_id);
CREATE INDEX comments_updated_at_idx ON public.comments (updated_at);

CREATE TABLE public.messages (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text,
  tour_id text
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.messages FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.messages ENABLE ROW LEVEL SECURITY;
CREATE INDEX messages_tour_id_idx ON public.messages (tour_id);
CREATE INDEX messages_updated_at_idx ON public.messages (updated_at);

CREATE TABLE public.tasks (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text,
  tour_id text
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.tasks FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.tasks ENABLE ROW LEVEL SECURITY;
CREATE INDEX tasks_tour_id_idx ON public.tasks (tour_id);
CREATE INDEX tasks_updated_at_idx ON public.tasks (updated_at);

CREATE TABLE public.advance_allocations (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text,
  tour_id text
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.advance_allocations FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.advance_allocations ENABLE ROW LEVEL SECURITY;
CREATE INDEX advance_allocations_tour_id_idx ON public.advance_allocations (tour_id);
CREATE INDEX advance_allocations_updated_at_idx ON public.advance_allocations (updated_at);

CREATE TABLE public.advance_email_threads (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text,
  tour_id text
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.advance_email_threads FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.advance_email_threads ENABLE ROW LEVEL SECURITY;
CREATE INDEX advance_email_threads_tour_id_idx ON public.advance_email_threads (tour_id);
CREATE INDEX advance_email_threads_updated_at_idx ON public.advance_email_threads (updated_at);

CREATE TABLE public.advance_email_messages (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text,
  tour_id text
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.advance_email_messages FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.advance_email_messages ENABLE ROW LEVEL SECURITY;
CREATE INDEX advance_email_messages_tour_id_idx ON public.advance_email_messages (tour_id);
CREATE INDEX advance_email_messages_updated_at_idx ON public.advance_email_messages (updated_at);

CREATE TABLE public.advance_tourvane_mappings (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text,
  tour_id text
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.advance_tourvane_mappings FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.advance_tourvane_mappings ENABLE ROW LEVEL SECURITY;
CREATE INDEX advance_tourvane_mappings_tour_id_idx ON public.advance_tourvane_mappings (tour_id);
CREATE INDEX advance_tourvane_mappings_updated_at_idx ON public.advance_tourvane_mappings (updated_at);

CREATE TABLE public.advance_messages (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text,
  tour_id text
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.advance_messages FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.advance_messages ENABLE ROW LEVEL SECURITY;
CREATE INDEX advance_messages_tour_id_idx ON public.advance_messages (tour_id);
CREATE INDEX advance_messages_updated_at_idx ON public.advance_messages (updated_at);

CREATE TABLE public.advance_bookings (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text,
  tour_id text
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.advance_bookings FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.advance_bookings ENABLE ROW LEVEL SECURITY;
CREATE INDEX advance_bookings_tour_id_idx ON public.advance_bookings (tour_id);
CREATE INDEX advance_bookings_updated_at_idx ON public.advance_bookings (updated_at);

CREATE TABLE public.merch_items (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text,
  tour_id text
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.merch_items FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.merch_items ENABLE ROW LEVEL SECURITY;
CREATE INDEX merch_items_tour_id_idx ON public.merch_items (tour_id);
CREATE INDEX merch_items_updated_at_idx ON public.merch_items (updated_at);

CREATE TABLE public.merch_prices (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text,
  tour_id text
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.merch_prices FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.merch_prices ENABLE ROW LEVEL SECURITY;
CREATE INDEX merch_prices_tour_id_idx ON public.merch_prices (tour_id);
CREATE INDEX merch_prices_updated_at_idx ON public.merch_prices (updated_at);

CREATE TABLE public.merch_stock (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text,
  tour_id text
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.merch_stock FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.merch_stock ENABLE ROW LEVEL SECURITY;
CREATE INDEX merch_stock_tour_id_idx ON public.merch_stock (tour_id);
CREATE INDEX merch_stock_updated_at_idx ON public.merch_stock (updated_at);

CREATE TABLE public.merch_sales_uploads (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text,
  tour_id text
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.merch_sales_uploads FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.merch_sales_uploads ENABLE ROW LEVEL SECURITY;
CREATE INDEX merch_sales_uploads_tour_id_idx ON public.merch_sales_uploads (tour_id);
CREATE INDEX merch_sales_uploads_updated_at_idx ON public.merch_sales_uploads (updated_at);

CREATE TABLE public.merch_sales (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text,
  tour_id text
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.merch_sales FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.merch_sales ENABLE ROW LEVEL SECURITY;
CREATE INDEX merch_sales_tour_id_idx ON public.merch_sales (tour_id);
CREATE INDEX merch_sales_updated_at_idx ON public.merch_sales (updated_at);

CREATE TABLE public.merch_stock_movements (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text,
  tour_id text
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.merch_stock_movements FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.merch_stock_movements ENABLE ROW LEVEL SECURITY;
CREATE INDEX merch_stock_movements_tour_id_idx ON public.merch_stock_movements (tour_id);
CREATE INDEX merch_stock_movements_updated_at_idx ON public.merch_stock_movements (updated_at);

CREATE TABLE public.merch_concessions (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text,
  tour_id text
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.merch_concessions FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.merch_concessions ENABLE ROW LEVEL SECURITY;
CREATE INDEX merch_concessions_tour_id_idx ON public.merch_concessions (tour_id);
CREATE INDEX merch_concessions_updated_at_idx ON public.merch_concessions (updated_at);

CREATE TABLE public.merch_seller_fees (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text,
  tour_id text
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.merch_seller_fees FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.merch_seller_fees ENABLE ROW LEVEL SECURITY;
CREATE INDEX merch_seller_fees_tour_id_idx ON public.merch_seller_fees (tour_id);
CREATE INDEX merch_seller_fees_updated_at_idx ON public.merch_seller_fees (updated_at);

CREATE TABLE public.merch_cash_receipts (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text,
  tour_id text
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.merch_cash_receipts FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.merch_cash_receipts ENABLE ROW LEVEL SECURITY;
CREATE INDEX merch_cash_receipts_tour_id_idx ON public.merch_cash_receipts (tour_id);
CREATE INDEX merch_cash_receipts_updated_at_idx ON public.merch_cash_receipts (updated_at);

CREATE TABLE public.advance_responses (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text,
  advance_request_id text,
  tour_id text
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.advance_responses FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.advance_responses ENABLE ROW LEVEL SECURITY;
CREATE INDEX advance_responses_tour_id_idx ON public.advance_responses (tour_id);
CREATE INDEX advance_responses_advance_request_id_idx ON public.advance_responses (advance_request_id);
CREATE INDEX advance_responses_updated_at_idx ON public.advance_responses (updated_at);

CREATE TABLE public.advance_form_templates (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text,
  artist_id text
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.advance_form_templates FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.advance_form_templates ENABLE ROW LEVEL SECURITY;
CREATE INDEX advance_form_templates_artist_id_idx ON public.advance_form_templates (artist_id);
CREATE INDEX advance_form_templates_updated_at_idx ON public.advance_form_templates (updated_at);

CREATE TABLE public.email_connections (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text,
  user_id text
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.email_connections FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.email_connections ENABLE ROW LEVEL SECURITY;
CREATE INDEX email_connections_user_id_idx ON public.email_connections (user_id);
CREATE INDEX email_connections_updated_at_idx ON public.email_connections (updated_at);

CREATE TABLE public.personal_events (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text,
  user_id text
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.personal_events FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.personal_events ENABLE ROW LEVEL SECURITY;
CREATE INDEX personal_events_user_id_idx ON public.personal_events (user_id);
CREATE INDEX personal_events_updated_at_idx ON public.personal_events (updated_at);

CREATE TABLE public.team_members (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text,
  team_id text
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.team_members FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.team_members ENABLE ROW LEVEL SECURITY;
CREATE INDEX team_members_updated_at_idx ON public.team_members (updated_at);

CREATE TABLE public.invitations (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text,
  team_id text
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.invitations FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.invitations ENABLE ROW LEVEL SECURITY;
CREATE INDEX invitations_updated_at_idx ON public.invitations (updated_at);

CREATE TABLE public.teams (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.teams FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.teams ENABLE ROW LEVEL SECURITY;
CREATE INDEX teams_updated_at_idx ON public.teams (updated_at);

CREATE TABLE public.task_templates (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.task_templates FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.task_templates ENABLE ROW LEVEL SECURITY;
CREATE INDEX task_templates_updated_at_idx ON public.task_templates (updated_at);

CREATE TABLE public.budget_templates (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.budget_templates FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.budget_templates ENABLE ROW LEVEL SECURITY;
CREATE INDEX budget_templates_updated_at_idx ON public.budget_templates (updated_at);

CREATE TABLE public.tourvane_day_sheet_templates (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.tourvane_day_sheet_templates FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.tourvane_day_sheet_templates ENABLE ROW LEVEL SECURITY;
CREATE INDEX tourvane_day_sheet_templates_updated_at_idx ON public.tourvane_day_sheet_templates (updated_at);

CREATE TABLE public.task_template_items (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text,
  task_template_id text
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.task_template_items FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.task_template_items ENABLE ROW LEVEL SECURITY;
CREATE INDEX task_template_items_updated_at_idx ON public.task_template_items (updated_at);

CREATE TABLE public.global_venue_details (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.global_venue_details FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.global_venue_details ENABLE ROW LEVEL SECURITY;
CREATE INDEX global_venue_details_updated_at_idx ON public.global_venue_details (updated_at);

CREATE TABLE public.venues (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.venues FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.venues ENABLE ROW LEVEL SECURITY;
CREATE INDEX venues_updated_at_idx ON public.venues (updated_at);

CREATE TABLE public.mail_outbox (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  recipient text NOT NULL,
  subject text NOT NULL,
  text_body text NOT NULL,
  html_body text,
  sent_at timestamptz,
  error text
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.mail_outbox FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
ALTER TABLE public.mail_outbox ENABLE ROW LEVEL SECURITY;
CREATE INDEX mail_outbox_updated_at_idx ON public.mail_outbox (updated_at);

CREATE UNIQUE INDEX tour_members_tour_user_key ON public.tour_members (tour_id, user_id);
CREATE INDEX artists_owner_email_idx ON public.artists (lower(owner_email));
CREATE INDEX artist_members_invited_email_idx ON public.artist_members (invited_email);
CREATE INDEX user_roles_email_idx ON public.user_roles (lower(email));
CREATE INDEX crew_members_artist_name_idx ON public.crew_members (artist_name);
CREATE INDEX tours_artist_name_idx ON public.tours (artist_name);
CREATE INDEX organisation_members_user_idx ON public.organisation_members (organisation_id, user_id);

-- The outbox is written by the auth service and read by delivery tools; no request role may touch it.
REVOKE ALL ON public.mail_outbox FROM anon, authenticated;
GRANT INSERT, SELECT ON public.mail_outbox TO tourvane_auth;
GRANT SELECT, INSERT, UPDATE ON public.profiles TO tourvane_auth;

-- Timestamps in the client's form: ISO-8601 UTC with milliseconds and "Z".
CREATE FUNCTION auth.iso(t timestamptz) RETURNS text LANGUAGE sql IMMUTABLE AS $$
  SELECT to_char(t AT TIME ZONE 'UTC', 'YYYY-MM-DD"T"HH24:MI:SS.MS"Z"')
$$;

-- The user object of the auth protocol.
CREATE FUNCTION auth.user_json(u auth.users) RETURNS jsonb LANGUAGE sql STABLE AS $$
  SELECT jsonb_build_object(
    'id', u.id, 'aud', 'authenticated', 'role', 'authenticated', 'email', u.email, 'phone', '',
    'email_confirmed_at', auth.iso(u.email_confirmed_at), 'confirmed_at', auth.iso(u.email_confirmed_at),
    'confirmation_sent_at', auth.iso(u.confirmation_sent_at), 'recovery_sent_at', auth.iso(u.recovery_sent_at),
    'new_email', u.email_change, 'email_change_sent_at', auth.iso(u.email_change_sent_at),
    'last_sign_in_at', auth.iso(u.last_sign_in_at),
    'app_metadata', u.raw_app_meta_data, 'user_metadata', u.raw_user_meta_data,
    'identities', jsonb_build_array(jsonb_build_object(
      'identity_id', u.id, 'id', u.id, 'user_id', u.id, 'provider', 'email', 'email', u.email,
      'identity_data', jsonb_build_object('sub', u.id, 'email', u.email, 'email_verified', u.email_confirmed_at IS NOT NULL, 'phone_verified', false),
      'last_sign_in_at', auth.iso(u.last_sign_in_at), 'created_at', auth.iso(u.created_at), 'updated_at', auth.iso(u.updated_at))),
    'created_at', auth.iso(u.created_at), 'updated_at', auth.iso(u.updated_at), 'is_anonymous', false)
$$;
GRANT EXECUTE ON FUNCTION auth.iso(timestamptz), auth.user_json(auth.users) TO tourvane_auth;

-- Every account gets its profile row; its e-mail follows the account's.
CREATE FUNCTION tourvane_internal.create_profile_for_user() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
BEGIN
  IF TG_OP = 'INSERT' THEN
    INSERT INTO public.profiles (id, email, full_name, role)
    VALUES (NEW.id::text, NEW.email, nullif(NEW.raw_user_meta_data ->> 'full_name', ''), 'user')
    ON CONFLICT (id) DO NOTHING;
  ELSIF NEW.email IS DISTINCT FROM OLD.email THEN
    UPDATE public.profiles SET email = NEW.email WHERE id = NEW.id::text;
  END IF;
  RETURN NEW;
END
$$;
CREATE TRIGGER create_profile AFTER INSERT OR UPDATE OF email ON auth.users
  FOR EACH ROW EXECUTE FUNCTION tourvane_internal.create_profile_for_user();

