import { afterEach, expect, it, vi } from 'vitest';
import { configureIntegrations, resetIntegrations } from '../../backend/integrations/services';
import { appTravelStore } from './travelStore';

const BACKEND = 'http://backend.test:54321';

afterEach(() => {
  resetIntegrations();
  vi.restoreAllMocks();
});

it('opens a travel document through a signed link, never at its authenticated address', async () => {
  configureIntegrations({
    backendUrl: () => BACKEND,
    bucket: (bucket) => ({
      upload: async () => ({ error: null }),
      createSignedUrl: async (path: string) => ({ data: { signedUrl: `${BACKEND}/storage/v1/object/sign/${bucket}/${path}?token=t` }, error: null }),
      download: async () => ({ data: null, error: { message: 'unused' } }),
    }),
  });
  const open = vi.spyOn(window, 'open').mockImplementation(() => null);
  await appTravelStore.openStoredFile(`${BACKEND}/storage/v1/object/authenticated/uploads/r/ticket.pdf`, 'ticket.pdf');
  expect(open).toHaveBeenCalledWith(`${BACKEND}/storage/v1/object/sign/uploads/r/ticket.pdf?token=t`, '_blank', 'noopener,noreferrer');
});
