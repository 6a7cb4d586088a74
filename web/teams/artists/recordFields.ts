// The fields of the records the artist pages read and write, by backend table, as data: the store's field
// test checks each against the backend's columns, so no field can be dropped on its way to the backend.
export const RECORD_FIELDS = {
  artists: [
    'name', 'owner_email', 'logo_url', 'image_url', 'is_deleted', 'deleted_at', 'billing_name', 'company_number', 'vat_number',
    'billing_address', 'invoice_email', 'payment_terms_days', 'billing_currency',
  ],
  crew_members: [
    'artist_name', 'crew_name', 'role', 'show_day_rate', 'travel_day_rate', 'per_diem_rate', 'home_location', 'home_latitude',
    'home_longitude', 'nearest_major_station', 'notes',
  ],
  artist_contacts: ['artist_id', 'role', 'name', 'email', 'phone', 'sort_order'],
  artist_access_requests: [
    'artist_id', 'artist_name', 'requester_user_email', 'requester_user_name', 'requested_role', 'message', 'status', 'resolved_at',
    'resolved_by_user_email',
  ],
  artist_permissions: ['artist_id', 'artist_name', 'user_email', 'user_name', 'permission_level', 'assigned_by_email'],
  tour_module_links: ['tour_id', 'module_name', 'enabled_at', 'enabled_by'],
  artist_vehicles: [
    'artist_id', 'name', 'vehicle_reg', 'vehicle_type', 'height_m', 'width_m', 'length_m', 'weight_t', 'axles', 'has_trailer',
    'default_avoid_tolls', 'default_avoid_motorways', 'default_avoid_ferries', 'is_archived',
  ],
  task_templates: ['artist_id', 'name', 'is_active', 'applies_to_day_types'],
  task_template_items: ['template_id', 'title', 'notes', 'days_offset', 'sort_order'],
  artist_bank_details: ['artist_id', 'bank_account_name', 'bank_sort_code', 'bank_account_number', 'bank_iban', 'bank_swift_bic'],
} as const;
