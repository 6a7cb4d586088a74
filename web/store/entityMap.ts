// One declaration per entity: its backend table and the fields known so far, each with its kind. Pages import
// the record types from here; the field lists are data too, so tests can check them against the backend.
// Every record also has `id`, `created_at` and `updated_at`; later features add their fields here.

export type FieldKind = 'text' | 'number' | 'boolean' | 'json' | 'text[]';

type FieldValue<K extends FieldKind> = K extends 'text'
  ? string | null
  : K extends 'number'
    ? number | null
    : K extends 'boolean'
      ? boolean | null
      : K extends 'text[]'
        ? string[] | null
        : unknown;

export interface EntityDeclaration {
  table: string;
  fields: Readonly<Record<string, FieldKind>>;
}

// ---- shared field groups ----

const tourScoped = { tour_id: 'text' } as const;
const showDateScoped = { tour_id: 'text', tour_date_id: 'text', venue_id: 'text' } as const;
const dayVisibility = { visibility_mode: 'text', visible_user_ids: 'text[]' } as const;
const payerSplit = { payer_allocations: 'json' } as const;
const riderScoped = { rider_pack_id: 'text' } as const;

const tourFields = {
  name: 'text',
  artist_name: 'text',
  artist_id: 'text',
  status: 'text',
  start_date: 'text',
  end_date: 'text',
  notes: 'text',
  home_country: 'text',
  budget_currency: 'text',
  expected_income_gbp: 'number',
  potential_income_gbp: 'number',
  expected_tax_rate: 'number',
  expected_commission_rate: 'number',
  management_commission_percent: 'number',
  budget_notes: 'text',
  contingency_type: 'text',
  contingency_value: 'number',
  starting_cash: 'number',
  card_processor_name: 'text',
  card_processor_fee_percentage: 'number',
  assigned_users: 'text[]',
  organisation_id: 'text',
  routing_image_url: 'text',
  deleted_at: 'text',
} as const;

const showDateFields = {
  ...tourScoped,
  date: 'text',
  name: 'text',
  city: 'text',
  country: 'text',
  address: 'text',
  latitude: 'number',
  longitude: 'number',
  day_type: 'text',
  order: 'number',
  venue_name: 'text',
  venue_city: 'text',
  venue_country: 'text',
  is_custom_day_title: 'boolean',
  attendance: 'number',
  merch_notes: 'text',
  merch_pushed_to_budget_at: 'text',
} as const;

// The shared venue directory's record: identity, contact, logistics, technical and access facts, shared
// documents and nearby places.
const canonicalVenueFields = {
  name: 'text', city: 'text', country: 'text', region: 'text', postcode: 'text', google_place_id: 'text',
  address: 'text', phone: 'text', website: 'text', google_maps_url: 'text',
  venue_type: 'text', capacity: 'number', cap_band: 'text', capacity_notes: 'text', age_restriction: 'text',
  parking_info: 'text', wifi_info: 'text', loading_dock_info: 'text', stage_dimensions: 'text', curfew: 'text',
  quiet_hours: 'text', freight_elevator: 'text',
  power_info: 'text', pa_system: 'text', console: 'text', monitor_system: 'text', backline_available: 'text',
  patch_info: 'text', tech_specs_url: 'text',
  production_office_phone: 'text', box_office_phone: 'text', accessibility_url: 'text', accessibility_notes: 'text',
  latitude: 'number', longitude: 'number', spec_pdf_urls: 'json', nearby_places: 'json', nearby_places_fetched_at: 'text',
  created_by: 'text',
} as const;

const travelPlanFields = {
  ...tourScoped,
  crew_name: 'text',
  travel_method: 'text',
  departs_from: 'text',
  arrives_to: 'text',
  departs_at: 'text',
  arrives_at: 'text',
  provider: 'text',
  carrier_number: 'text',
  booking_ref: 'text',
  notes: 'text',
} as const;

const lineItem = {
  budget_id: 'text',
  tour_id: 'text',
  scenario_id: 'text',
  ...payerSplit,
  payer_allocations_actual: 'json',
  actual_amount: 'number',
} as const;

export const ENTITY_DECLARATIONS = {
  // Tours, people and access
  Tour: { table: 'tours', fields: tourFields },
  Artist: {
    table: 'artists',
    fields: {
      name: 'text',
      owner_email: 'text',
      logo_url: 'text',
      image_url: 'text',
      is_deleted: 'boolean',
      deleted_at: 'text',
      billing_name: 'text',
      company_number: 'text',
      vat_number: 'text',
      billing_address: 'text',
      invoice_email: 'text',
      payment_terms_days: 'number',
      billing_currency: 'text',
    },
  },
  User: {
    table: 'profiles',
    fields: {
      email: 'text',
      full_name: 'text',
      role: 'text',
      profile_image_url: 'text',
      avatar_url: 'text',
      photo_url: 'text',
      light_mode: 'boolean',
      home_timezone: 'text',
      current_timezone: 'text',
      morning_digest_enabled: 'boolean',
      accessible_tour_ids: 'text[]',
      editable_tour_ids: 'text[]',
      assigned_artist_names: 'text[]',
      status: 'text',
    },
  },
  TourMember: { table: 'tour_members', fields: { tour_id: 'text', user_id: 'text', tour_role: 'text', invited_email: 'text' } },
  OrganisationMember: { table: 'organisation_members', fields: { organisation_id: 'text', user_id: 'text', org_role: 'text' } },
  Organisation: { table: 'organisations', fields: { name: 'text' } },
  ArtistMember: { table: 'artist_members', fields: { artist_id: 'text', user_id: 'text', invited_email: 'text', role: 'text' } },
  UserModuleAccess: { table: 'user_module_access', fields: { artist_member_id: 'text', module: 'text' } },
  CrewMember: {
    table: 'crew_members',
    fields: {
      artist_name: 'text',
      crew_name: 'text',
      role: 'text',
      show_day_rate: 'number',
      travel_day_rate: 'number',
      per_diem_rate: 'number',
      home_location: 'text',
      home_latitude: 'number',
      home_longitude: 'number',
      nearest_major_station: 'text',
      notes: 'text',
    },
  },
  ArtistUserPermission: {
    table: 'artist_permissions',
    fields: { artist_id: 'text', user_email: 'text', permission_level: 'text', allowed_modules: 'text[]' },
  },
  ArtistContact: {
    table: 'artist_contacts',
    fields: { artist_id: 'text', role: 'text', name: 'text', email: 'text', phone: 'text', sort_order: 'number' },
  },
  ArtistAccessRequest: {
    table: 'artist_access_requests',
    fields: {
      artist_id: 'text',
      artist_name: 'text',
      requester_user_email: 'text',
      requester_user_name: 'text',
      requested_role: 'text',
      message: 'text',
      status: 'text',
      resolved_at: 'text',
      resolved_by_user_email: 'text',
    },
  },
  ArtistVehicle: {
    table: 'artist_vehicles',
    fields: {
      artist_id: 'text',
      name: 'text',
      vehicle_reg: 'text',
      vehicle_type: 'text',
      height_m: 'number',
      width_m: 'number',
      length_m: 'number',
      weight_t: 'number',
      axles: 'number',
      has_trailer: 'boolean',
      default_avoid_tolls: 'boolean',
      default_avoid_motorways: 'boolean',
      default_avoid_ferries: 'boolean',
      is_archived: 'boolean',
    },
  },
  Team: { table: 'teams', fields: { owner_user_id: 'text', name: 'text', owner_email: 'text' } },
  TeamMember: {
    table: 'team_members',
    fields: { team_id: 'text', user_id: 'text', user_email: 'text', member_role: 'text', invited_by_user_id: 'text', joined_date: 'text' },
  },
  TeamInvite: {
    table: 'invitations',
    fields: {
      team_id: 'text',
      invited_email: 'text',
      invited_role: 'text',
      invited_by_user_id: 'text',
      invited_by_name: 'text',
      token: 'text',
      status: 'text',
      artist_id: 'text',
      artist_name: 'text',
      allowed_modules: 'text[]',
      accepted_at: 'text',
      accepted_date: 'text',
    },
  },
  Message: {
    table: 'messages',
    fields: {
      recipient_email: 'text',
      sender_email: 'text',
      status: 'text',
      sender_name: 'text',
      subject: 'text',
      body: 'text',
      admin_reply: 'text',
      replied_at: 'text',
    },
  },
  Notification: {
    table: 'notifications',
    fields: { user_id: 'text', title: 'text', message: 'text', link: 'text', is_read: 'boolean' },
  },
  Comment: { table: 'comments', fields: tourScoped },
  TourModuleLink: {
    table: 'tour_module_links',
    fields: { tour_id: 'text', module_name: 'text', enabled_at: 'text', enabled_by: 'text' },
  },
  EmailConnection: { table: 'email_connections', fields: {} },
  Task: { table: 'tasks', fields: { created_by: 'text', tour_id: 'text', artist_id: 'text', due_date: 'text' } },
  TaskTemplate: {
    table: 'task_templates',
    fields: { artist_id: 'text', is_active: 'boolean', name: 'text', applies_to_day_types: 'text[]' },
  },
  TaskTemplateItem: {
    table: 'task_template_items',
    fields: { template_id: 'text', sort_order: 'number', title: 'text', notes: 'text', days_offset: 'number' },
  },
  PersonalEvent: {
    table: 'personal_events',
    fields: { user_id: 'text', title: 'text', all_day: 'boolean', starts_at: 'text', ends_at: 'text', color: 'text', location: 'text', notes: 'text' },
  },

  // Budgets and money
  Expense: {
    table: 'expenses',
    fields: {
      ...tourScoped,
      amount: 'number',
      exchange_rate_to_gbp: 'number',
      receipt_url: 'text',
      ...payerSplit,
      description: 'text',
      name: 'text',
      vendor: 'text',
      expense_date: 'text',
      category: 'text',
      scenario_id: 'text',
      currency: 'text',
      original_amount: 'number',
      original_currency: 'text',
      amount_net: 'number',
      vat_amount: 'number',
      location: 'text',
      date: 'text',
      payment_method: 'text',
      custom_payment_method: 'text',
      notes: 'text',
    },
  },
  Income: {
    table: 'income',
    fields: {
      ...tourScoped,
      amount: 'number',
      amount_gbp: 'number',
      guaranteed_amount: 'number',
      potential_amount: 'number',
      guaranteed_amount_gbp: 'number',
      potential_amount_gbp: 'number',
      guaranteed_net_gbp: 'number',
      potential_net_gbp: 'number',
      net_income_gbp: 'number',
      confidence_level: 'number',
      scenario_id: 'text',
      description: 'text',
      date: 'text',
      location: 'text',
      country: 'text',
      currency: 'text',
      exchange_rate_to_gbp: 'number',
      exchange_rate_is_custom: 'boolean',
      income_status: 'text',
      withholding_tax_rate: 'number',
      withholding_tax_amount_gbp: 'number',
      agent_commission_rate: 'number',
      agent_commission_amount_gbp: 'number',
      buyout_amount: 'number',
      buyout_amount_gbp: 'number',
      buyout_commissioned: 'boolean',
      deal_notes: 'text',
      actual_received_gbp: 'number',
      actual_received_local: 'number',
      actual_received_currency: 'text',
      actual_received_rate: 'number',
      actual_received_rate_date: 'text',
      actual_agent_commission_gbp: 'number',
      actual_agent_commission_local: 'number',
      actual_agent_commission_currency: 'text',
      actual_agent_commission_rate: 'number',
      actual_agent_commission_rate_date: 'text',
      actual_wht_gbp: 'number',
      actual_wht_local: 'number',
      actual_wht_currency: 'text',
      actual_wht_rate: 'number',
      actual_wht_rate_date: 'text',
      settlement_url: 'text',
      settlement_name: 'text',
    },
  },
  SalaryLineItem: {
    table: 'salary_line_items',
    fields: {
      ...lineItem,
      show_day_rate: 'number',
      travel_day_rate: 'number',
      number_of_show_days: 'number',
      number_of_travel_days: 'number',
      per_diem_rate: 'number',
      total_cost: 'number',
      order: 'number',
      crew_name: 'text',
      role: 'text',
      notes: 'text',
      daily_rate: 'number',
      number_of_days: 'number',
    },
  },
  AccommodationLineItem: {
    table: 'accommodation_line_items',
    fields: {
      ...lineItem,
      number_of_rooms: 'number',
      rate_per_room: 'number',
      total_cost: 'number',
      order: 'number',
      date: 'text',
      location: 'text',
      hotel_name: 'text',
      vat_treatment: 'text',
      vat_amount: 'number',
      bulk_group_id: 'text',
      is_consolidated: 'boolean',
      notes: 'text',
    },
  },
  BudgetLineItem: {
    table: 'budget_items',
    fields: {
      ...lineItem,
      category: 'text',
      description: 'text',
      quantity: 'number',
      unit_cost: 'number',
      total_cost: 'number',
      notes: 'text',
      date: 'text',
      vat_treatment: 'text',
      vat_amount: 'number',
      order: 'number',
      source_expense_id: 'text',
    },
  },
  BusExpenseLineItem: {
    table: 'bus_expense_items',
    fields: {
      ...lineItem,
      expense_type: 'text',
      custom_expense_type: 'text',
      date: 'text',
      description: 'text',
      bus_day_rate: 'number',
      number_of_days: 'number',
      miles_driven: 'number',
      diesel_price_per_litre: 'number',
      calculated_diesel_cost: 'number',
      parking_daily_rate: 'number',
      parking_num_days: 'number',
      parking_cost: 'number',
      toll_cost: 'number',
      perishables_cost: 'number',
      fixed_cost: 'number',
      vat_treatment: 'text',
      vat_amount: 'number',
      total_cost: 'number',
      order: 'number',
      notes: 'text',
    },
  },
  BudgetNote: {
    table: 'budget_notes',
    fields: {
      ...tourScoped,
      line_item_type: 'text',
      line_item_id: 'text',
      note: 'text',
      author_name: 'text',
      actioned: 'boolean',
      created_date: 'text',
    },
  },
  BudgetScenario: {
    table: 'budgets',
    fields: {
      ...tourScoped,
      name: 'text',
      is_default: 'boolean',
      description: 'text',
      notes: 'text',
      contingency_type: 'text',
      contingency_value: 'number',
      management_commission_pct: 'number',
    },
  },
  ManualActual: {
    table: 'manual_actuals',
    fields: { ...tourScoped, scenario_id: 'text', line_type: 'text', line_item_id: 'text', amount: 'number' },
  },
  ActualAdjustment: {
    table: 'actual_adjustments',
    fields: { ...tourScoped, scenario_id: 'text', line_type: 'text', line_item_id: 'text', amount: 'number', note: 'text' },
  },
  RapidBudget: {
    table: 'rapid_budgets',
    fields: {
      ...tourScoped,
      status: 'text',
      venue_name: 'text',
      venue_city: 'text',
      venue_country: 'text',
      show_date: 'text',
      offer_amount: 'number',
      offer_currency: 'text',
      buyout_amount: 'number',
      withholding_tax_rate: 'number',
      agent_commission_rate: 'number',
      offer_notes: 'text',
      artist_id: 'text',
      artist_name: 'text',
      selected_crew_ids: 'json',
      crew_data: 'json',
      travel_days_required: 'boolean',
      number_of_travel_days: 'number',
      travel_method: 'text',
      splitter_start_location: 'text',
      travel_costs: 'json',
      crew_travel_costs: 'json',
      accommodation_rooms: 'number',
      accommodation_rate: 'number',
      accommodation_nights: 'number',
      exchange_rate: 'number',
      offer_amount_gbp: 'number',
      buyout_amount_gbp: 'number',
      withholding_tax_amount: 'number',
      agent_commission_amount: 'number',
      net_income_gbp: 'number',
      total_crew_costs: 'number',
      total_travel_costs: 'number',
      total_accommodation: 'number',
      budget_contingency: 'number',
      contingency_amount: 'number',
      total_expenses: 'number',
      estimated_profit: 'number',
    },
  },
  BudgetAllocation: {
    table: 'budget_allocations',
    fields: {
      budget_id: 'text',
      tour_id: 'text',
      expense_id: 'text',
      scenario_id: 'text',
      budget_line_type: 'text',
      budget_line_id: 'text',
      allocated_amount: 'number',
    },
  },
  CustomBudgetCategory: {
    table: 'custom_budget_categories',
    fields: { ...tourScoped, parent_tab: 'text', key: 'text', label: 'text' },
  },
  BudgetTemplate: {
    table: 'budget_templates',
    fields: {
      created_by: 'text',
      artist_id: 'text',
      is_system_template: 'boolean',
      name: 'text',
      description: 'text',
      currency: 'text',
      includes_vat: 'boolean',
      template_data: 'json',
    },
  },
  BudgetSnapshot: {
    table: 'budget_snapshots',
    fields: { ...tourScoped, snapshot: 'json', change_note: 'text', is_auto: 'boolean', created_by_email: 'text' },
  },
  FundingSource: {
    table: 'funding_sources',
    fields: {
      budget_id: 'text',
      scenario_id: 'text',
      tour_id: 'text',
      name: 'text',
      type: 'text',
      beneficiary: 'text',
      amount_agreed_gbp: 'number',
      amount_received_gbp: 'number',
      status: 'text',
      exclude_from_mgmt_comm: 'boolean',
      notes: 'text',
    },
  },
  CashEntry: {
    table: 'cash_entries',
    fields: {
      ...tourScoped,
      date: 'text',
      description: 'text',
      amount: 'number',
      currency: 'text',
      funding_source_id: 'text',
      created_by: 'text',
    },
  },

  // Show dates and day sheets ("venue" here means a show date)
  Venue: { table: 'tour_dates', fields: showDateFields },
  TourvaneTourDate: { table: 'tour_dates', fields: showDateFields },
  TourvaneScheduleItem: {
    table: 'tourvane_schedule_items',
    fields: {
      ...showDateScoped,
      ...dayVisibility,
      date_offset: 'text',
      title: 'text',
      activity: 'text',
      start_time: 'text',
      time: 'text',
      end_time: 'text',
      item_type: 'text',
      travel_sub_type: 'text',
      pickup_address: 'text',
      description: 'text',
      estimated_duration_minutes: 'number',
      departure_timezone: 'text',
      arrival_timezone: 'text',
      custom_color: 'text',
    },
  },
  TourvaneContact: {
    table: 'tourvane_contacts',
    fields: { ...showDateScoped, ...dayVisibility, name: 'text', role: 'text', phone: 'text', email: 'text', notes: 'text' },
  },
  TourvaneTask: { table: 'tourvane_tasks', fields: { ...showDateScoped, ...dayVisibility } },
  TourvaneAttachment: {
    table: 'tourvane_attachments',
    fields: {
      ...showDateScoped,
      ...dayVisibility,
      file_url: 'text',
      file_name: 'text',
      file_type: 'text',
      description: 'text',
      uploaded_by: 'text',
      visible_to: 'text[]',
    },
  },
  TourvaneNote: {
    table: 'tourvane_notes',
    fields: {
      ...showDateScoped,
      ...dayVisibility,
      section: 'text',
      content: 'text',
      status: 'text',
      submitted_by: 'text',
      sort_order: 'number',
    },
  },
  TourvaneVenueDetail: {
    table: 'tourvane_venue_details',
    fields: {
      ...showDateScoped,
      ...dayVisibility,
      address: 'text',
      phone: 'text',
      website: 'text',
      notes: 'text',
      venue_type: 'text',
      capacity: 'number',
      age_restriction: 'text',
      stage_dimensions: 'text',
      power_info: 'text',
      loading_dock_info: 'text',
      parking_info: 'text',
      wifi_info: 'text',
      production_office_phone: 'text',
      box_office_phone: 'text',
      latitude: 'number',
      longitude: 'number',
    },
  },
  TourvaneTravelInfo: {
    table: 'tourvane_travel_info',
    fields: {
      ...showDateScoped,
      ...dayVisibility,
      date_offset: 'text',
      date: 'text',
      travel_type: 'text',
      flight_number: 'text',
      airline_name: 'text',
      booking_reference: 'text',
      origin_name: 'text',
      origin_address: 'text',
      origin_latitude: 'number',
      origin_longitude: 'number',
      departure_time: 'text',
      departure_date_offset: 'text',
      departure_timezone: 'text',
      destination_name: 'text',
      destination_address: 'text',
      destination_latitude: 'number',
      destination_longitude: 'number',
      arrival_time: 'text',
      arrival_date_offset: 'text',
      arrival_timezone: 'text',
      estimated_duration_minutes: 'number',
      timezone_difference: 'number',
      manual_duration_override: 'boolean',
      linked_schedule_item_id: 'text',
      details: 'text',
      file_url: 'text',
      file_name: 'text',
      uploaded_by: 'text',
    },
  },
  TourvaneDaySheetTemplate: {
    table: 'tourvane_day_sheet_templates',
    fields: { tour_id: 'text', created_by: 'text', name: 'text', description: 'text', template_data: 'json' },
  },
  TourvaneAccommodation: {
    table: 'accommodations',
    fields: {
      ...showDateScoped,
      ...dayVisibility,
      property_name: 'text',
      address: 'text',
      city: 'text',
      country: 'text',
      phone: 'text',
      website: 'text',
      booking_reference: 'text',
      notes: 'text',
      check_in_date: 'text',
      check_out_date: 'text',
      number_of_rooms: 'number',
      latitude: 'number',
      longitude: 'number',
      excluded_dates: 'text',
    },
  },
  DayTypeOverride: {
    table: 'day_type_overrides',
    fields: {
      artist_id: 'text',
      tour_id: 'text',
      tour_date_id: 'text',
      type_key: 'text',
      label: 'text',
      color_from: 'text',
      color_to: 'text',
      color_from_hero: 'text',
      color_to_hero: 'text',
      icon_name: 'text',
    },
  },
  GuestListEntry: {
    table: 'guest_list_entries',
    fields: {
      ...showDateScoped,
      guest_name: 'text',
      pass_type: 'text',
      priority: 'text',
      plus_ones: 'number',
      contact_email: 'text',
      contact_phone: 'text',
      payment_status: 'text',
      notes: 'text',
      status: 'text',
      requested_by: 'text',
      visible_to: 'text[]',
    },
  },
  GuestListLimit: { table: 'guest_list_limits', fields: { ...showDateScoped, max_guests: 'number' } },
  TourFleet: { table: 'tour_fleet', fields: { tour_id: 'text', artist_vehicle_id: 'text', snapshot: 'json' } },
  TravelLegVehicle: {
    table: 'travel_leg_vehicles',
    fields: {
      travel_info_id: 'text',
      tour_fleet_id: 'text',
      avoid_tolls: 'boolean',
      avoid_motorways: 'boolean',
      avoid_ferries: 'boolean',
      route_polyline: 'text',
      route_duration_sec: 'number',
      route_distance_m: 'number',
      route_warnings: 'json',
      route_fetched_at: 'text',
    },
  },
  TravelPlan: { table: 'travel_plans', fields: travelPlanFields },

  // Venues
  GlobalVenueDetail: { table: 'global_venue_details', fields: { venue_name: 'text', city: 'text', country: 'text' } },
  CanonicalVenue: { table: 'venues', fields: canonicalVenueFields },

  // Riders
  RiderPack: {
    table: 'rider_packs',
    fields: {
      artist_id: 'text', artist_name: 'text', tour_id: 'text', title: 'text', type: 'text', version: 'text', version_name: 'text',
      is_artist_default: 'boolean', is_tour_default: 'boolean', is_current: 'boolean', tm_contact: 'text', foh_contact: 'text',
      monitor_contact: 'text', notes: 'text', channel_notes: 'text', custom_backline_categories: 'json', party_custom_columns: 'json',
      pdf_url: 'text', updated_by: 'text',
    },
  },
  RiderStagePlot: {
    table: 'rider_stage_plots',
    fields: { ...riderScoped, image_url: 'text', stage_width: 'text', stage_depth: 'text', orientation: 'text', canvas_json: 'json', thumbnail_url: 'text' },
  },
  RiderChannel: {
    table: 'rider_channels',
    fields: {
      ...riderScoped, channel_number: 'number', source_name: 'text', mic_di: 'text', stand: 'text', phantom: 'boolean', insert: 'text',
      notes: 'text', linked_plot_object_id: 'text',
    },
  },
  RiderHospitality: {
    table: 'rider_hospitality',
    fields: { ...riderScoped, text_requirements: 'text', accommodation: 'text', dietary_notes: 'text', buyout_policy: 'text', catering_pdf_url: 'text' },
  },
  RiderBackline: { table: 'rider_backline', fields: { ...riderScoped, category: 'text', item: 'text', qty: 'number', provided_by: 'text', notes: 'text' } },
  RiderAttachment: {
    table: 'rider_attachments',
    fields: { ...riderScoped, file_url: 'text', file_name: 'text', file_type: 'text', uploaded_by: 'text', category: 'text' },
  },
  RiderComment: { table: 'rider_comments', fields: riderScoped },
  RiderAsset: { table: 'rider_assets', fields: riderScoped },
  RiderTemplate: {
    table: 'rider_templates',
    fields: { created_by: 'text', artist_id: 'text', is_system_template: 'boolean', name: 'text', description: 'text', template_data: 'json' },
  },
  RiderCustomSection: { table: 'rider_custom_sections', fields: { ...riderScoped, sort_order: 'number', title: 'text', body: 'text' } },
  RiderPartyMember: { table: 'rider_party_members', fields: { ...riderScoped, sort_order: 'number', name: 'text', role: 'text', custom_fields: 'json' } },

  // Advancing
  AdvanceContactGroup: {
    table: 'advance_contact_groups',
    fields: {
      ...tourScoped,
      venue_id: 'text',
      general_contacts: 'text',
      production_contacts: 'text',
      hospitality_contacts: 'text',
      general_cc_contacts: 'text',
      production_cc_contacts: 'text',
      hospitality_cc_contacts: 'text',
      general_files: 'json',
      production_files: 'json',
      hospitality_files: 'json',
    },
  },
  AdvanceFormTemplate: {
    table: 'advance_form_templates',
    fields: {
      ...tourScoped,
      artist_id: 'text',
      name: 'text',
      title: 'text',
      description: 'text',
      email_body: 'text',
      email_signoff: 'text',
      email_subject: 'text',
      questions_json: 'text',
      template_attachments: 'text',
      version: 'number',
      is_active: 'boolean',
      attach_rider: 'boolean',
      rider_id: 'text',
    },
  },
  AdvanceRequest: {
    table: 'advance_requests',
    fields: {
      ...tourScoped,
      venue_id: 'text',
      venue_name: 'text',
      show_date: 'text',
      category: 'text',
      recipient_email: 'text',
      cc_emails: 'text',
      status: 'text',
      sent_at: 'text',
      token: 'text',
      expires_at: 'text',
      form_template_version: 'number',
      template_id: 'text',
      opened_at: 'text',
      is_test: 'boolean',
    },
  },
  AdvanceResponse: {
    table: 'advance_responses',
    fields: {
      advance_request_id: 'text',
      tour_id: 'text',
      venue_id: 'text',
      category: 'text',
      response_data: 'text',
      submitted_at: 'text',
      allocation_status: 'text',
    },
  },
  AdvanceAllocation: { table: 'advance_allocations', fields: {} },
  AdvanceEmailThread: {
    table: 'advance_email_threads',
    fields: { ...tourScoped, advance_request_id: 'text', venue_id: 'text', category: 'text', title: 'text', subject: 'text', recipient_email: 'text' },
  },
  AdvanceEmailMessage: {
    table: 'advance_email_messages',
    fields: {
      ...tourScoped,
      thread_id: 'text',
      advance_request_id: 'text',
      direction: 'text',
      sender_email: 'text',
      from_email: 'text',
      to_email: 'text',
      to_emails: 'json',
      cc_emails: 'json',
      subject: 'text',
      body: 'text',
      sent_at: 'text',
      attachments: 'json',
    },
  },
  AdvanceTourvaneMapping: { table: 'advance_tourvane_mappings', fields: {} },
  AdvanceMessage: {
    table: 'advance_messages',
    fields: { ...tourScoped, advance_request_id: 'text', sender_type: 'text', sender_email: 'text', message: 'text', attachments: 'json' },
  },
  AdvanceBooking: { table: 'advance_bookings', fields: tourScoped },

  // Merchandise
  MerchItem: { table: 'merch_items', fields: { tour_id: 'text', artist_id: 'text', name: 'text', variants: 'json', image_url: 'text' } },
  MerchPrice: { table: 'merch_prices', fields: { item_id: 'text', variant: 'text', currency: 'text', amount: 'number' } },
  MerchStock: {
    table: 'merch_stock',
    fields: { tour_id: 'text', item_id: 'text', variant: 'text', starting_quantity: 'number', quantity_on_hand: 'number' },
  },
  MerchSalesUpload: {
    table: 'merch_sales_uploads',
    fields: {
      tour_date_id: 'text',
      tour_id: 'text',
      file_url: 'text',
      file_type: 'text',
      source_platform: 'text',
      reconciled_at: 'text',
      reconciled_by: 'text',
    },
  },
  MerchSale: {
    table: 'merch_sales',
    fields: {
      tour_date_id: 'text',
      item_id: 'text',
      upload_id: 'text',
      item_name_raw: 'text',
      variant: 'text',
      quantity: 'number',
      unit_price: 'number',
      currency: 'text',
      payment_method: 'text',
      source: 'text',
      sold_at: 'text',
    },
  },
  MerchStockMovement: {
    table: 'merch_stock_movements',
    fields: { item_id: 'text', tour_date_id: 'text', variant: 'text', delta: 'number', reason: 'text', sale_id: 'text', notes: 'text' },
  },
  MerchConcession: {
    table: 'merch_concessions',
    fields: {
      tour_date_id: 'text',
      structure: 'text',
      percentage: 'number',
      flat_amount: 'number',
      flat_currency: 'text',
      per_item_amount: 'number',
      per_item_currency: 'text',
      notes: 'text',
    },
  },
  MerchSellerFee: {
    table: 'merch_seller_fees',
    fields: {
      tour_date_id: 'text',
      seller_name: 'text',
      seller_contact: 'text',
      flat_amount: 'number',
      flat_currency: 'text',
      percentage: 'number',
      notes: 'text',
    },
  },
  MerchCashReceipt: {
    table: 'merch_cash_receipts',
    fields: {
      tour_date_id: 'text',
      receipt_type: 'text',
      issued_at: 'text',
      recipient_name: 'text',
      recipient_contact: 'text',
      amount: 'number',
      currency: 'text',
      description: 'text',
      issuer_signature_url: 'text',
      recipient_signature_url: 'text',
      budget_entry_id: 'text',
    },
  },
} as const satisfies Record<string, EntityDeclaration>;

export type EntityName = keyof typeof ENTITY_DECLARATIONS;

type DeclaredFields<N extends EntityName> = (typeof ENTITY_DECLARATIONS)[N]['fields'];

/** Fields every record has. */
export interface BaseRecord {
  id: string;
  created_at: string;
  updated_at: string;
}

/** The record of one entity: its declared fields typed, anything else readable as unknown. */
export type EntityRecord<N extends EntityName> = BaseRecord & {
  -readonly [F in keyof DeclaredFields<N>]?: DeclaredFields<N>[F] extends FieldKind ? FieldValue<DeclaredFields<N>[F]> : never;
} & { [field: string]: unknown };

export type TourRecord = EntityRecord<'Tour'>;
export type ArtistRecord = EntityRecord<'Artist'>;
export type UserRecord = EntityRecord<'User'>;
export type TourMemberRecord = EntityRecord<'TourMember'>;
export type ArtistMemberRecord = EntityRecord<'ArtistMember'>;
export type UserModuleAccessRecord = EntityRecord<'UserModuleAccess'>;
export type ShowDateRecord = EntityRecord<'TourvaneTourDate'>;
export type TravelPlanRecord = EntityRecord<'TravelPlan'>;
export type StayRecord = EntityRecord<'TourvaneAccommodation'>;
export type TravelLegRecord = EntityRecord<'TourvaneTravelInfo'>;
export type RiderPackRecord = EntityRecord<'RiderPack'>;
export type RiderStagePlotRecord = EntityRecord<'RiderStagePlot'>;
export type RiderChannelRecord = EntityRecord<'RiderChannel'>;
export type RiderHospitalityRecord = EntityRecord<'RiderHospitality'>;
export type RiderBacklineRecord = EntityRecord<'RiderBackline'>;
export type RiderAttachmentRecord = EntityRecord<'RiderAttachment'>;
export type RiderTemplateRecord = EntityRecord<'RiderTemplate'>;
export type RiderCustomSectionRecord = EntityRecord<'RiderCustomSection'>;
export type RiderPartyMemberRecord = EntityRecord<'RiderPartyMember'>;
export type PersonalEventRecord = EntityRecord<'PersonalEvent'>;
export type ScheduleItemRecord = EntityRecord<'TourvaneScheduleItem'>;
export type DayTypeOverrideRecord = EntityRecord<'DayTypeOverride'>;
export type DayContactRecord = EntityRecord<'TourvaneContact'>;
export type DayNoteRecord = EntityRecord<'TourvaneNote'>;
export type DayAttachmentRecord = EntityRecord<'TourvaneAttachment'>;
export type VenueDetailRecord = EntityRecord<'TourvaneVenueDetail'>;
export type GuestListEntryRecord = EntityRecord<'GuestListEntry'>;
export type GuestListLimitRecord = EntityRecord<'GuestListLimit'>;

export const ENTITY_NAMES = Object.keys(ENTITY_DECLARATIONS) as EntityName[];

export function tableOf(entity: EntityName): string {
  return ENTITY_DECLARATIONS[entity].table;
}

/** Declared backend columns per table (the base fields included), merged over every name of the table. */
export function declaredFieldsByTable(): Record<string, string[]> {
  const byTable: Record<string, Set<string>> = {};
  for (const declaration of Object.values(ENTITY_DECLARATIONS) as EntityDeclaration[]) {
    const fields = (byTable[declaration.table] ??= new Set(['id', 'created_at', 'updated_at']));
    for (const field of Object.keys(declaration.fields)) fields.add(field);
  }
  return Object.fromEntries(Object.entries(byTable).map(([table, fields]) => [table, [...fields]]));
}

/** The declared fields per backend table, as data (see `declaredFieldsByTable`). */
export const DECLARED_FIELDS_BY_TABLE: Readonly<Record<string, readonly string[]>> = declaredFieldsByTable();
