/** The signed-in user's backup written by sign-in (user and profile, never tokens). */
export const AUTH_BACKUP_KEY = 'tvn_auth_backup_v1';
