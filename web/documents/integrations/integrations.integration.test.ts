// The integrations against the running local backend: real server, PostgreSQL, file storage and the real
// backend client with a signed-in session.
import { describe, expect, it } from 'vitest';
import { newTestAccount, setUpOnceForEveryTest, startOnLocalBackendWithNewAccount, type LocalBackend } from '../../backend/testing/localBackend';

type AppClientModule = typeof import('../../store/appClient');
type StoredFilesModule = typeof import('../storedFiles/signedUrls');
type InvokerModule = typeof import('./edgeFunctionInvoker');

let backend: LocalBackend;
let app: AppClientModule;
let storedFiles: StoredFilesModule;
let invoker: InvokerModule;
const { email, password } = newTestAccount('integrations');

setUpOnceForEveryTest(async () => {
  backend = await startOnLocalBackendWithNewAccount({ email, password });
  app = await import('../../store/appClient');
  storedFiles = await import('../storedFiles/signedUrls');
  invoker = await import('./edgeFunctionInvoker');
  const { error } = await app.supabase.auth.signInWithPassword({ email, password });
  if (error) throw new Error(`Sign-in failed: ${error.message}`);
});

/** The function's reply to the same request sent by hand, to compare the integrations' answer with. */
async function rawFunctionReply(name: string, body: unknown): Promise<{ ok: boolean; json: { error?: string } | null }> {
  const token = (await app.supabase.auth.getSession()).data.session?.access_token ?? '';
  const reply = await fetch(`${backend.url}/functions/v1/${name}`, {
    method: 'POST',
    headers: { Authorization: `Bearer ${token}`, apikey: backend.publicKey, 'Content-Type': 'application/json' },
    body: JSON.stringify(body),
  });
  return { ok: reply.ok, json: await reply.json().catch(() => null) };
}

function bytesOfSize(size: number): Uint8Array<ArrayBuffer> {
  return Uint8Array.from({ length: size }, (_, index) => (index * 7 + 3) % 256);
}

describe('integrations against the local backend', () => {
  it('UploadFile stores the file in "uploads" and its signed links give the same bytes back', async () => {
    const bytes = bytesOfSize(3000);
    const answer = await app.appClient.integrations.Core.UploadFile({ file: new File([bytes], 'Fuel receipt é.pdf', { type: 'application/pdf' }) });

    expect(answer.file_url).toMatch(new RegExp(`^${backend.url}/storage/v1/object/authenticated/uploads/receipts/\\d+-Fuel_receipt_e_\\.pdf$`));
    expect(answer.url).toBe(answer.file_url);
    expect(answer.signed_url).toContain('/storage/v1/object/sign/uploads/receipts/');

    const viaUploadLink = await fetch(answer.signed_url);
    expect(viaUploadLink.status).toBe(200);
    expect(new Uint8Array(await viaUploadLink.arrayBuffer())).toEqual(bytes);

    // A 21-day link, as exported reports carry, made from the stored reference.
    const reportLink = await storedFiles.getSignedStorageUrl(answer.file_url, storedFiles.SIGNED_URL_SECONDS.exportedReport);
    const viaReportLink = await fetch(reportLink);
    expect(viaReportLink.status).toBe(200);
    expect(new Uint8Array(await viaReportLink.arrayBuffer())).toEqual(bytes);
  });

  it('CreateFileSignedUrl answers a link to the stored bytes, or fails with the service\'s own error text', async () => {
    const bytes = bytesOfSize(512);
    const { file_url } = await app.appClient.integrations.Core.UploadFile({ file: new File([bytes], 'plot.png', { type: 'image/png' }) });
    const filePath = decodeURIComponent(file_url.split('/object/authenticated/uploads/')[1]);
    const body = { file_path: filePath, expires_in: 600 };
    const raw = await rawFunctionReply('create-signed-url', body);
    const call = app.appClient.integrations.Core.CreateFileSignedUrl(body);
    if (!raw.ok) {
      // What the page shows is the service's own text (this backend may not offer the function).
      await expect(call).rejects.toThrow(raw.json?.error ?? 'Signed URL creation failed');
      return;
    }
    const link = (await call) as { signedUrl?: string; signed_url?: string; url?: string };
    const address = link.signedUrl ?? link.signed_url ?? link.url ?? '';
    const fetched = await fetch(address.startsWith('http') ? address : backend.url + address);
    expect(new Uint8Array(await fetched.arrayBuffer())).toEqual(bytes);
  });

  it('InvokeLLM fails with the assistant service\'s own error text when the service refuses', async () => {
    const body = { prompt: 'Say {"ok":true}' };
    const raw = await rawFunctionReply('invoke-ai', body);
    const call = app.appClient.integrations.Core.InvokeLLM(body);
    if (raw.ok) await expect(call).resolves.toEqual(raw.json);
    else await expect(call).rejects.toThrow(raw.json?.error ?? 'AI analysis failed');
  });

  it('invokeEdgeFunction answers a function\'s failure as an error object with the reply body', async () => {
    const answer = await invoker.invokeEdgeFunction('flight-lookup', { flight_number: 'BA1' });
    expect(answer.data).toBeNull();
    expect(answer.error?.message).toBeTruthy();
    expect(answer.error).toHaveProperty('bodyText');
  });
});
