// `appClient.integrations.Core`: the backend's file storage and server-side services. Each operation refuses
// at once offline, needs a session, sends one request and answers the service's JSON.
import { authenticatedObjectUrl, uploadPath, UPLOAD_SIGNED_URL_SECONDS, UPLOADS_BUCKET, type UploadAnswer } from '../../store/files/storageUpload';
import { prepareUploadFile } from './heicConversion';
import { FAILURE_MESSAGES, NOT_AUTHENTICATED_MESSAGE, OFFLINE_MESSAGES, type CoreOperation } from './messages';
import { integrationServices } from './services';
import { withSetupWording } from '../../foundation/feedback/providerSetup';

export type { UploadAnswer };

async function accessTokenFor(operation: CoreOperation): Promise<string> {
  const services = integrationServices();
  if (!services.isOnline()) throw new Error(OFFLINE_MESSAGES[operation]);
  const session = await services.session();
  if (!session?.access_token) {
    console.warn('[Auth] No session for ' + operation);
    throw new Error(NOT_AUTHENTICATED_MESSAGE);
  }
  return session.access_token;
}

async function errorText(response: Response): Promise<string | null> {
  try {
    const body: unknown = await response.json();
    const error = (body as { error?: unknown } | null)?.error;
    if (typeof error === 'string' && error) return error;
    if (error && typeof (error as { message?: unknown }).message === 'string') return (error as { message: string }).message;
  } catch {
    // not JSON: the operation's own text stands
  }
  return null;
}

type FunctionOperation = keyof typeof FAILURE_MESSAGES;

/** POSTs to one edge function with the session's token and answers its JSON; a non-OK reply throws its `error`. */
async function callFunction(operation: FunctionOperation, name: string, body: Record<string, unknown> | FormData): Promise<unknown> {
  const token = await accessTokenFor(operation);
  const services = integrationServices();
  const headers: Record<string, string> = { Authorization: 'Bearer ' + token, apikey: services.backendPublicKey() };
  const isForm = body instanceof FormData;
  if (!isForm) headers['Content-Type'] = 'application/json';
  const response = await services.fetch(services.backendUrl() + '/functions/v1/' + name, {
    method: 'POST',
    headers,
    body: isForm ? body : JSON.stringify(body),
  });
  if (!response.ok) throw withSetupWording(new Error((await errorText(response)) ?? FAILURE_MESSAGES[operation]));
  return response.json();
}

async function UploadFile({ file }: { file: File }): Promise<UploadAnswer> {
  await accessTokenFor('UploadFile');
  const prepared = await prepareUploadFile(file);
  const path = uploadPath(prepared.name);
  const bucket = integrationServices().bucket(UPLOADS_BUCKET);
  // The raw bytes with an explicit type: every platform's fetch sends them the same way.
  const { error } = await bucket.upload(path, await prepared.arrayBuffer(), {
    contentType: prepared.type || 'application/octet-stream',
    upsert: false,
  });
  if (error) throw new Error('Upload failed: ' + error.message);

  const fileUrl = authenticatedObjectUrl(UPLOADS_BUCKET, path);
  let signedUrl = fileUrl;
  try {
    const signed = await bucket.createSignedUrl(path, UPLOAD_SIGNED_URL_SECONDS);
    if (signed.data?.signedUrl) signedUrl = signed.data.signedUrl;
    else if (signed.error) console.warn('[UploadFile] No signed link for the upload:', signed.error.message);
  } catch (linkError) {
    // The stored file stays reachable through its authenticated address.
    console.warn('[UploadFile] No signed link for the upload:', linkError instanceof Error ? linkError.message : String(linkError));
  }
  return { file_url: fileUrl, url: fileUrl, signed_url: signedUrl };
}

export interface InvokeLLMArgs {
  prompt: string;
  file_urls?: string[];
  response_json_schema?: unknown;
  add_context_from_internet?: boolean;
  inline_image?: { base64: string; media_type: string };
}

function InvokeLLM(args: InvokeLLMArgs): Promise<unknown> {
  const { prompt, file_urls, response_json_schema, add_context_from_internet, inline_image } = args;
  return callFunction('InvokeLLM', 'invoke-ai', { prompt, file_urls, response_json_schema, add_context_from_internet, inline_image });
}

function SendEmail({ to, subject, body, html }: { to: string | string[]; subject: string; body?: string; html?: string }): Promise<unknown> {
  return callFunction('SendEmail', 'send-email', { to, subject, body, html });
}

function ExtractDataFromUploadedFile(args: { file_url: string; response_json_schema?: unknown; json_schema?: unknown }): Promise<unknown> {
  return callFunction('ExtractDataFromUploadedFile', 'extract-file-data', {
    file_url: args.file_url,
    response_json_schema: args.response_json_schema ?? args.json_schema,
  });
}

function GenerateImage({ prompt, size }: { prompt: string; size?: string }): Promise<unknown> {
  return callFunction('GenerateImage', 'generate-image', { prompt, size });
}

function CreateFileSignedUrl({ file_path, expires_in }: { file_path: string; expires_in?: number }): Promise<unknown> {
  return callFunction('CreateFileSignedUrl', 'create-signed-url', { file_path, expires_in });
}

function UploadPrivateFile({ file }: { file: File }): Promise<unknown> {
  const form = new FormData();
  form.append('file', file);
  form.append('private', 'true');
  return callFunction('UploadPrivateFile', 'upload-file', form);
}

export const Core = {
  UploadFile,
  InvokeLLM,
  SendEmail,
  ExtractDataFromUploadedFile,
  GenerateImage,
  CreateFileSignedUrl,
  UploadPrivateFile,
};

export const integrations = { Core };
