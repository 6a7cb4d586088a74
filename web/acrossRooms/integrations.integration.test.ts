// The integrations against the running local backend: real server, PostgreSQL, file storage and the real
// backend client with a signed-in session.
import { describe, expect, it } from 'vitest';
import { latestOutboxMail, newTestAccount, setUpOnceForEveryTest, startOnLocalBackendWithNewAccount, type LocalBackend } from '../store/testing/localBackend';

type AppClientModule = typeof import('../app/wiring/appClient');
type StoredFilesModule = typeof import('../backend/storedFiles/signedUrls');
type InvokerModule = typeof import('../backend/edgeFunctionInvoker');

let backend: LocalBackend;
let app: AppClientModule;
let storedFiles: StoredFilesModule;
let invoker: InvokerModule;
const { email, password } = newTestAccount('integrations');

setUpOnceForEveryTest(async () => {
  backend = await startOnLocalBackendWithNewAccount({ email, password });
  app = await import('../app/wiring/appClient');
  storedFiles = await import('../backend/storedFiles/signedUrls');
  invoker = await import('../backend/edgeFunctionInvoker');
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

    expect(answer.file_url).toMatch(new RegExp(`^${backend.url}/storage/v1/object/authenticated/uploads/receipts/\\d+-[0-9a-f]{32}-Fuel_receipt_e_\\.pdf$`));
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

  it('CreateFileSignedUrl answers a link to the stored bytes for the form the page holds, and the service\'s own error otherwise', async () => {
    const bytes = bytesOfSize(512);
    const { file_url } = await app.appClient.integrations.Core.UploadFile({ file: new File([bytes], 'plot.png', { type: 'image/png' }) });
    const filePath = decodeURIComponent(file_url.split('/object/authenticated/uploads/')[1]);
    for (const reference of [filePath, file_url]) {
      const link = (await app.appClient.integrations.Core.CreateFileSignedUrl({ file_path: reference, expires_in: 600 })) as { signedUrl: string; signed_url: string };
      expect(link.signed_url).toBe(link.signedUrl);
      expect(link.signedUrl).toContain(`${backend.url}/storage/v1/object/sign/uploads/receipts/`);
      const token = new URL(link.signedUrl).searchParams.get('token') ?? '';
      const claims = JSON.parse(atob(token.split('.')[1].replace(/-/g, '+').replace(/_/g, '/'))) as { iat: number; exp: number };
      expect(claims.exp - claims.iat).toBe(600);
      const fetched = await fetch(link.signedUrl);
      expect(new Uint8Array(await fetched.arrayBuffer())).toEqual(bytes);
    }
    // A file the caller may not read gets no link; the page shows the service's own text.
    const missing = { file_path: `receipts/${Date.now()}-not-there.png`, expires_in: 600 };
    const raw = await rawFunctionReply('create-signed-url', missing);
    expect(raw.ok).toBe(false);
    await expect(app.appClient.integrations.Core.CreateFileSignedUrl(missing)).rejects.toThrow(raw.json?.error ?? 'no error text');
  });

  it('UploadPrivateFile sends the file as a multipart form and it is stored among the caller\'s private uploads', async () => {
    const bytes = bytesOfSize(2048);
    const answer = (await app.appClient.integrations.Core.UploadPrivateFile({ file: new File([bytes], 'Contract draft.pdf', { type: 'application/pdf' }) })) as {
      file_url: string; url: string; signed_url: string;
    };
    expect(answer.file_url, answer.file_url).toMatch(new RegExp(`^${backend.url}/storage/v1/object/authenticated/uploads/private/\\d+-[0-9a-f]{8}-Contract_draft\\.pdf$`));
    expect(answer.url).toBe(answer.file_url);
    const viaLink = await fetch(answer.signed_url);
    expect({ status: viaLink.status, type: viaLink.headers.get('content-type') }).toEqual({ status: 200, type: 'application/pdf' });
    expect(new Uint8Array(await viaLink.arrayBuffer())).toEqual(bytes);
  });

  it('SendEmail puts the mail into the backend\'s outbox', async () => {
    const to = `integrations-mail-${Date.now()}@tourvane.test`;
    const subject = `Advance sheet ${Date.now()}`;
    expect(await app.appClient.integrations.Core.SendEmail({ to, subject, body: 'Load-in at 14:00' })).toEqual({ success: true });
    expect(await latestOutboxMail(backend, to)).toContain('Load-in at 14:00');
  });

  // The local backend has no model provider: each assistant operation reaches its function and shows the
  // setting the function's answer names, in the words the pages show (modelOperations.integration.test.ts runs them
  // with one).
  it.each<[string, () => Promise<unknown>]>([
    ['InvokeLLM', () => app.appClient.integrations.Core.InvokeLLM({ prompt: 'Say {"ok":true}' })],
    ['ExtractDataFromUploadedFile', async () => {
      const { file_url } = await app.appClient.integrations.Core.UploadFile({ file: new File(['a,b\n1,2\n'], 'sales.csv', { type: 'text/csv' }) });
      return app.appClient.integrations.Core.ExtractDataFromUploadedFile({ file_url, json_schema: { type: 'object' } });
    }],
    ['GenerateImage', () => app.appClient.integrations.Core.GenerateImage({ prompt: 'A tour poster', size: '512x512' })],
  ])('%s without a model provider fails with the text naming the setting', async (_name, operation) => {
    await expect(operation()).rejects.toThrow(
      "The assistant's model provider is not set up on this server yet. An administrator can turn it on by setting TOURVANE_MODEL_PROVIDER_URL.",
    );
  });

  it('invokeEdgeFunction answers a function\'s failure as an error object with the reply body', async () => {
    const answer = await invoker.invokeEdgeFunction('flight-lookup', { flight_number: 'BA1' });
    expect(answer.data).toBeNull();
    expect(answer.error?.message).toBeTruthy();
    expect(answer.error).toHaveProperty('bodyText');
  });
});
