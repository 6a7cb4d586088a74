// The document readers' direct request to the assistant function: the document travels inline as base64
// (pictures scaled down first, since the model reads a 1500-pixel picture as well as a 4000-pixel one and
// the request stays small), and the reply's text is parsed as JSON.
import { notSetUpText } from '../../foundation/feedback/providerSetup';
import { settings } from '../../foundation/settings';
import { bytesToBase64 } from '../../store/bytes';
import { NOT_AUTHENTICATED_MESSAGE, OFFLINE_MESSAGES } from './messages';
import { integrationServices } from './services';

export const ASSISTANT_MAX_IMAGE_SIDE = 1500;
export const ASSISTANT_JPEG_QUALITY = 0.85;

export interface InlineDocument {
  base64: string;
  media_type: string;
}

export interface DirectAssistantBody {
  prompt: string;
  inline_image?: InlineDocument;
  model?: string;
}

/** The size a picture is sent at: the longer side at most 1500 pixels, aspect kept, never enlarged. */
export function scaledSize(width: number, height: number, maxSide = ASSISTANT_MAX_IMAGE_SIDE): { width: number; height: number } {
  const longer = Math.max(width, height);
  if (longer <= maxSide) return { width, height };
  const scale = maxSide / longer;
  // A very thin picture must keep at least one pixel: a canvas of width or height 0 exports nothing.
  return { width: Math.max(1, Math.round(width * scale)), height: Math.max(1, Math.round(height * scale)) };
}

/** Removes every code-fence marker (with or without "json" and the line break after it), trims, parses. */
export function stripCodeFences(text: string): string {
  return text.replace(/```(?:json)?\n?/g, '').trim();
}

export function parseAssistantText(text: string): unknown {
  return JSON.parse(stripCodeFences(text));
}

/** The reply text of the assistant function: `text`, else `content`. */
export function assistantReplyText(answer: unknown): string {
  const record = (answer ?? {}) as { text?: unknown; content?: unknown };
  const text = record.text ?? record.content;
  if (typeof text !== 'string') throw new Error('The assistant answered no text');
  return text;
}

async function jpegOfPicture(file: Blob): Promise<Blob> {
  const bitmap = await createImageBitmap(file);
  try {
    const size = scaledSize(bitmap.width, bitmap.height);
    const canvas = document.createElement('canvas');
    canvas.width = size.width;
    canvas.height = size.height;
    const context = canvas.getContext('2d');
    if (!context) throw new Error('No 2D canvas');
    context.drawImage(bitmap, 0, 0, size.width, size.height);
    const jpeg = await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, 'image/jpeg', ASSISTANT_JPEG_QUALITY));
    if (!jpeg) throw new Error('The picture could not be re-encoded');
    return jpeg;
  } finally {
    bitmap.close();
  }
}

/** The document as the direct body carries it: pictures as scaled JPEG, other files unchanged. */
export async function encodeDocument(file: Blob, scalePicture: (file: Blob) => Promise<Blob> = jpegOfPicture): Promise<InlineDocument> {
  if (file.type.startsWith('image/')) {
    const jpeg = await scalePicture(file);
    return { base64: bytesToBase64(new Uint8Array(await jpeg.arrayBuffer())), media_type: 'image/jpeg' };
  }
  return { base64: bytesToBase64(new Uint8Array(await file.arrayBuffer())), media_type: file.type || 'application/pdf' };
}

/** How much of a refused reply's body the error carries: enough to tell what went wrong, never a whole page. */
export const FAILURE_BODY_CHARS = 200;

function replyError(text: string): string {
  try {
    const error = (JSON.parse(text) as { error?: unknown } | null)?.error;
    return typeof error === 'string' ? error : '';
  } catch {
    return '';
  }
}

/** The message of a reply that is not OK: its status and, when it has one, the start of its body. */
export function assistantFailureMessage(status: number, body: string): string {
  const start = body.slice(0, FAILURE_BODY_CHARS);
  return 'AI service returned HTTP ' + status + (start ? ' \u2014 ' + start : '');
}

/**
 * Sends one direct request and answers the reply's JSON as it came. A reply that is not OK throws an error
 * with its status and the start of its body in the message; `status` tells which reply it was.
 */
export async function directAssistantAnswer(body: DirectAssistantBody): Promise<unknown> {
  const services = integrationServices();
  if (!services.isOnline()) throw new Error(OFFLINE_MESSAGES.InvokeLLM);
  const session = await services.session();
  if (!session?.access_token) throw new Error(NOT_AUTHENTICATED_MESSAGE);
  const response = await services.fetch(services.backendUrl() + '/functions/v1/invoke-ai', {
    method: 'POST',
    headers: {
      'Content-Type': 'application/json',
      Authorization: 'Bearer ' + session.access_token,
      apikey: services.backendPublicKey(),
    },
    body: JSON.stringify(body),
  });
  if (!response.ok) {
    const text = await response.text().catch(() => '');
    const failure = new Error(assistantFailureMessage(response.status, text)) as Error & { status: number };
    // A server without its model provider says so in words, not as a status and a body.
    const unset = notSetUpText(replyError(text));
    if (unset) failure.message = unset;
    failure.status = response.status;
    throw failure;
  }
  return response.json();
}

/** Sends one direct request and answers the parsed JSON of the reply's text. */
export async function directAssistantRequest(body: DirectAssistantBody): Promise<unknown> {
  return parseAssistantText(assistantReplyText(await directAssistantAnswer(body)));
}

/** The model the receipt and invoice readers ask for. */
export function readerModel(): string {
  return settings.assistantModel || 'claude-haiku-4-5-20251001';
}
