// The local backend's service key, for integration tests that must see or change rows past row-level security.
export { localBackendServiceKey } from '../../backend/testing/localBackend';
