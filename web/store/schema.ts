// Table layout of the local store, shared by the SQLite and IndexedDB back ends.
// Each entry is name → [key, indexed fields...]; every data table is keyed by `id`.

export const SCHEMA_VERSION = 19;

/** Browser (Dexie) schema versions: 20 declares the store, 21 adds funding_sources. */
export const DEXIE_BASE_VERSION = 20;
export const DEXIE_FUNDING_VERSION = 21;

const tourScoped = ['tour_id', 'updated_at'];
const daySheet = ['tour_date_id', 'tour_id', 'venue_id', 'updated_at'];
const riderScoped = ['rider_pack_id', 'updated_at'];
const artistScoped = ['artist_id', 'updated_at'];

function group(tables: string[], fields: string[]): Array<[string, string[]]> {
  return tables.map((table) => [table, ['id', ...fields]]);
}

export const TABLE_SCHEMAS: Readonly<Record<string, readonly string[]>> = Object.fromEntries([
  ...group(
    [
      'budgets', 'budget_snapshots', 'manual_actuals', 'rapid_budgets', 'income', 'expenses', 'cash_entries',
      'tour_dates', 'travel_plans', 'advance_bookings', 'advance_contact_groups', 'advance_requests',
      'tour_module_links', 'comments',
    ],
    tourScoped,
  ),
  ...group(
    [
      'tourvane_schedule_items', 'tourvane_contacts', 'tourvane_tasks', 'tourvane_attachments', 'tourvane_notes',
      'tourvane_venue_details', 'tourvane_travel_info', 'accommodations', 'guest_list_entries', 'guest_list_limits',
    ],
    daySheet,
  ),
  ...group(
    ['rider_stage_plots', 'rider_channels', 'rider_hospitality', 'rider_backline', 'rider_attachments', 'rider_comments', 'rider_assets'],
    riderScoped,
  ),
  ...group(
    ['advance_form_templates', 'advance_allocations', 'advance_tourvane_mappings', 'invitations', 'artist_access_requests', 'email_connections'],
    ['updated_at'],
  ),
  ...group(['salary_line_items', 'accommodation_line_items', 'bus_expense_items'], ['budget_id', 'updated_at']),
  ...group(['rider_packs', 'artist_contacts', 'artist_vehicles'], artistScoped),
  ...group(['artists', 'organisations'], ['name', 'updated_at']),
  ...group(['budget_items', 'budget_allocations'], ['budget_id', 'tour_id', 'updated_at']),
  ...group(['merch_concessions', 'merch_seller_fees'], ['tour_date_id', 'updated_at']),
  ...group(['advance_email_threads', 'advance_messages'], ['advance_request_id', 'updated_at']),
  ...group(['budget_templates', 'rider_templates'], ['created_by', 'artist_id', 'is_system_template', 'updated_at']),
  ...group(['rider_custom_sections', 'rider_party_members'], ['rider_pack_id', 'sort_order', 'updated_at']),
  ...group(['tasks'], ['created_by', 'tour_id', 'artist_id', 'due_date', 'updated_at']),
  ...group(['task_templates'], ['artist_id', 'is_active', 'updated_at']),
  ...group(['task_template_items'], ['template_id', 'sort_order', 'updated_at']),
  ...group(['personal_events'], ['user_id', 'starts_at', 'updated_at']),
  ...group(['tours'], ['artist_id', 'artist_name', 'status', 'updated_at']),
  ...group(['profiles'], ['email', 'updated_at']),
  ...group(['budget_notes'], ['tour_id', 'line_item_type', 'updated_at']),
  ...group(['actual_adjustments'], ['tour_id', 'scenario_id', 'updated_at']),
  ...group(['funding_sources'], ['budget_id', 'scenario_id', 'updated_at']),
  ...group(['day_type_overrides'], ['artist_id', 'tour_id', 'tour_date_id', 'updated_at']),
  ...group(['tourvane_day_sheet_templates'], ['tour_id', 'created_by', 'updated_at']),
  ...group(['merch_items'], ['tour_id', 'artist_id', 'updated_at']),
  ...group(['merch_prices'], ['item_id', 'currency', 'updated_at']),
  ...group(['merch_stock'], ['item_id', 'variant', 'updated_at']),
  ...group(['merch_sales_uploads'], ['tour_date_id', 'tour_id', 'reconciled_at', 'updated_at']),
  ...group(['merch_sales'], ['tour_date_id', 'item_id', 'upload_id', 'updated_at']),
  ...group(['merch_stock_movements'], ['item_id', 'tour_date_id', 'created_at']),
  ...group(['merch_cash_receipts'], ['tour_date_id', 'receipt_type', 'issued_at']),
  ...group(['advance_responses'], ['advance_request_id', 'tour_id', 'updated_at']),
  ...group(['advance_email_messages'], ['thread_id', 'updated_at']),
  ...group(['tour_members'], ['tour_id', 'user_id', 'role', 'updated_at']),
  ...group(['organisation_members'], ['organisation_id', 'user_id', 'role', 'updated_at']),
  ...group(['artist_members'], ['artist_id', 'user_id', 'role', 'updated_at']),
  ...group(['artist_permissions'], ['user_email', 'updated_at']),
  ...group(['user_module_access'], ['artist_member_id', 'module', 'updated_at']),
  ...group(['teams'], ['owner_user_id', 'updated_at']),
  ...group(['team_members'], ['team_id', 'updated_at']),
  ...group(['messages'], ['recipient_email', 'sender_email', 'status', 'updated_at']),
  ...group(['notifications'], ['user_id', 'updated_at']),
  ...group(['crew_members'], ['artist_name', 'updated_at']),
  ...group(['custom_budget_categories'], ['tour_id', 'parent_tab', 'updated_at']),
  ...group(['global_venue_details'], ['venue_name', 'city', 'country', 'updated_at']),
  ...group(['venues'], ['name', 'city', 'country', 'google_place_id', 'updated_at']),
  ...group(['user_roles'], ['email', 'role', 'updated_at']),
  ...group(['audit_logs'], ['created_at', 'user_id', 'event_type', 'resource_type', 'resource_id']),
  ...group(['tour_fleet'], ['tour_id', 'artist_vehicle_id', 'updated_at']),
  ...group(['travel_leg_vehicles'], ['travel_info_id', 'tour_fleet_id', 'updated_at']),
  ...group(['routing_cache'], ['cache_key', 'updated_at']),
]);

export const SYNC_QUEUE = '_sync_queue';
export const SYNC_META = '_sync_meta';
export const CONFLICTS = '_conflicts';
export const AUTH_CACHE = '_auth_cache';
export const OFFLINE_CREDENTIALS = '_offline_credentials';
export const IMAGE_CACHE = '_image_cache';
export const FILE_UPLOAD_QUEUE = '_file_upload_queue';
export const PERMISSION_CACHE = '_permission_cache';
export const SCHEMA_VERSION_TABLE = '_schema_version';

export const INTERNAL_TABLE_SCHEMAS: Readonly<Record<string, readonly string[]>> = {
  [SYNC_QUEUE]: ['localId', 'tableName', 'operation', 'recordId', 'timestamp', 'status'],
  [SYNC_META]: ['tableName'],
  [CONFLICTS]: ['id', 'tableName', 'recordId', 'detectedAt'],
  [AUTH_CACHE]: ['key', 'data', 'expires_at', 'created_at'],
  [OFFLINE_CREDENTIALS]: ['email', 'passwordHash', 'salt', 'userId', 'createdAt', 'lastUsedAt'],
  [IMAGE_CACHE]: ['url', 'mimeType', 'size', 'cachedAt'],
  [FILE_UPLOAD_QUEUE]: ['localId', 'fileName', 'fileType', 'targetTable', 'targetId', 'status', 'created_at'],
  [PERMISSION_CACHE]: ['key', 'data', 'expires_at'],
};

/** Internal tables whose key the store assigns (auto-increment integers). */
export const AUTO_INCREMENT_TABLES: ReadonlySet<string> = new Set([SYNC_QUEUE, CONFLICTS, FILE_UPLOAD_QUEUE]);

/** Data tables the browser store does not declare. */
export const BROWSER_MISSING_TABLES: ReadonlySet<string> = new Set(['tourvane_day_sheet_templates', 'routing_cache']);

export function isInternalTable(table: string): boolean {
  return Object.prototype.hasOwnProperty.call(INTERNAL_TABLE_SCHEMAS, table) || table === SCHEMA_VERSION_TABLE;
}

export function isDataTable(table: string): boolean {
  return Object.prototype.hasOwnProperty.call(TABLE_SCHEMAS, table);
}

export function keyOf(table: string): string {
  if (table === SCHEMA_VERSION_TABLE) return 'key';
  const schema = INTERNAL_TABLE_SCHEMAS[table] ?? TABLE_SCHEMAS[table];
  return schema ? schema[0] : 'id';
}

const IDENTIFIER = /^[A-Za-z0-9_]+$/;

/**
 * Table and field names are pasted into SQL (JSON paths and index expressions cannot be bound), so every one
 * of them must be a plain identifier; anything else is refused before it reaches the database.
 */
export function assertIdentifier(name: string): string {
  if (typeof name !== 'string' || !IDENTIFIER.test(name)) {
    throw new Error(`Unsafe identifier refused: ${JSON.stringify(name)}`);
  }
  return name;
}

// ---- SQLite DDL ----

function dataTableStatements(table: string, indexed: readonly string[]): string[] {
  assertIdentifier(table);
  const statements = [
    `CREATE TABLE IF NOT EXISTS ${table} (id TEXT PRIMARY KEY, data TEXT NOT NULL, updated_at TEXT, ` +
      `_pending_sync INTEGER DEFAULT 0, _last_synced_updated_at TEXT, _deleted INTEGER DEFAULT 0)`,
  ];
  for (const field of indexed.slice(1)) {
    if (field === 'updated_at') continue;
    assertIdentifier(field);
    statements.push(
      `CREATE INDEX IF NOT EXISTS idx_${table}_${field} ON ${table} (json_extract(data, '$.${field}'))`,
    );
  }
  statements.push(`CREATE INDEX IF NOT EXISTS idx_${table}_updated_at ON ${table} (updated_at)`);
  statements.push(`CREATE INDEX IF NOT EXISTS idx_${table}_pending_sync ON ${table} (_pending_sync)`);
  return statements;
}

// The image cache keeps its bytes as base64 text in `data` and the upload queue keeps the file as a data
// address in `base64Data`: the SQL service binds only text, numbers and null, and both rows must come back
// whole on every platform. A file made with the narrower layout of these two tables gets the columns added
// when it opens (`CREATE TABLE IF NOT EXISTS` leaves an existing table as it is).
export const ADDED_INTERNAL_COLUMNS: Readonly<Record<string, Readonly<Record<string, string>>>> = {
  [IMAGE_CACHE]: { data: 'TEXT' },
  [FILE_UPLOAD_QUEUE]: { fileSize: 'INTEGER', base64Data: 'TEXT', retryCount: 'INTEGER DEFAULT 0' },
};

function addedColumns(table: string): string {
  return Object.entries(ADDED_INTERNAL_COLUMNS[table]).map(([column, type]) => `, ${column} ${type}`).join('');
}

/** `ALTER TABLE` statements for added columns the file's table lacks (`present`: the columns it has). */
export function missingColumnStatements(table: string, present: ReadonlySet<string>): string[] {
  return Object.entries(ADDED_INTERNAL_COLUMNS[table] ?? {})
    .filter(([column]) => !present.has(column))
    .map(([column, type]) => `ALTER TABLE ${assertIdentifier(table)} ADD COLUMN ${column} ${type}`);
}

const INTERNAL_TABLE_DDL: readonly string[] = [
  `CREATE TABLE IF NOT EXISTS _sync_queue (localId INTEGER PRIMARY KEY AUTOINCREMENT, tableName TEXT NOT NULL, ` +
    `operation TEXT NOT NULL, recordId TEXT NOT NULL, data TEXT, timestamp TEXT NOT NULL, status TEXT DEFAULT 'pending', ` +
    `retryCount INTEGER DEFAULT 0, lastError TEXT, lastKnownServerUpdatedAt TEXT)`,
  `CREATE INDEX IF NOT EXISTS idx_sync_queue_status ON _sync_queue (status)`,
  `CREATE INDEX IF NOT EXISTS idx_sync_queue_timestamp ON _sync_queue (timestamp)`,
  `CREATE INDEX IF NOT EXISTS idx_sync_queue_record ON _sync_queue (recordId)`,
  `CREATE TABLE IF NOT EXISTS _sync_meta (tableName TEXT PRIMARY KEY, lastSyncedAt TEXT, syncVersion INTEGER DEFAULT 0)`,
  `CREATE TABLE IF NOT EXISTS _conflicts (id INTEGER PRIMARY KEY AUTOINCREMENT, tableName TEXT NOT NULL, ` +
    `recordId TEXT NOT NULL, localVersion TEXT, serverVersion TEXT, detectedAt TEXT NOT NULL)`,
  `CREATE TABLE IF NOT EXISTS _permission_cache (key TEXT PRIMARY KEY, data TEXT, expires_at TEXT)`,
  `CREATE TABLE IF NOT EXISTS _auth_cache (key TEXT PRIMARY KEY, data TEXT, expires_at TEXT, created_at TEXT)`,
  `CREATE TABLE IF NOT EXISTS _offline_credentials (email TEXT PRIMARY KEY, passwordHash TEXT NOT NULL, ` +
    `salt TEXT NOT NULL, userId TEXT, createdAt TEXT, lastUsedAt TEXT)`,
  `CREATE TABLE IF NOT EXISTS _image_cache (url TEXT PRIMARY KEY, filePath TEXT, mimeType TEXT, size INTEGER, ` +
    `cachedAt TEXT, expiresAt TEXT${addedColumns(IMAGE_CACHE)})`,
  `CREATE TABLE IF NOT EXISTS _file_upload_queue (localId INTEGER PRIMARY KEY AUTOINCREMENT, fileName TEXT, ` +
    `fileType TEXT, filePath TEXT, targetTable TEXT, targetId TEXT, fieldName TEXT, status TEXT DEFAULT 'pending', ` +
    `created_at TEXT, error TEXT${addedColumns(FILE_UPLOAD_QUEUE)})`,
];

/** Every schema statement in the order the open runs them: version table, data tables, internal tables. */
export function sqliteSchemaStatements(): string[] {
  return [
    `CREATE TABLE IF NOT EXISTS _schema_version (key TEXT PRIMARY KEY, value INTEGER NOT NULL)`,
    ...Object.entries(TABLE_SCHEMAS).flatMap(([table, indexed]) => dataTableStatements(table, indexed)),
    ...INTERNAL_TABLE_DDL,
  ];
}

/** Dexie store declarations ("key, index, index") for the browser store. */
export function dexieStores(includeFundingSources: boolean): Record<string, string> {
  const stores: Record<string, string> = {};
  for (const [table, fields] of Object.entries(TABLE_SCHEMAS)) {
    if (BROWSER_MISSING_TABLES.has(table)) continue;
    if (table === 'funding_sources' && !includeFundingSources) continue;
    stores[table] = fields.join(', ');
  }
  for (const [table, fields] of Object.entries(INTERNAL_TABLE_SCHEMAS)) {
    const key = AUTO_INCREMENT_TABLES.has(table) ? `++${fields[0]}` : fields[0];
    stores[table] = [key, ...fields.slice(1)].join(', ');
  }
  return stores;
}
