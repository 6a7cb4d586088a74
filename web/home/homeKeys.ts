// The signed-in user's backup written by sign-in (user and profile, never tokens); its key is sign-in's own.
export { AUTH_BACKUP_KEY } from '../backend/auth/sessionCache';
