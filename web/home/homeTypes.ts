export interface HomeUser {
  id: string;
  email?: string | null;
  role?: unknown;
  full_name?: unknown;
  light_mode?: unknown;
  [field: string]: unknown;
}

export interface HomeArtist {
  id: string;
  name?: string | null;
  owner_email?: string | null;
  logo_url?: string | null;
  [field: string]: unknown;
}
