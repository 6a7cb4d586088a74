// The mobile shell's push plug-in: the permission to receive messages, the registration of the device with the
// platform's push service, and the events that follow. The shell exposes it as the plug-in "PushMessages";
// the desktop program and a browser have none.
import { mobilePlugin } from '../platform';

export const PUSH_PLUGIN_NAME = 'PushMessages';

export type PushPermission = 'prompt' | 'prompt-with-rationale' | 'granted' | 'denied';

/** A message as the platform delivers it; `data` is the message data the backend sent. */
export interface PushMessage {
  title?: string;
  body?: string;
  data?: Record<string, unknown>;
}

export interface PushPluginEvents {
  /** The platform's push service gave this device a token. */
  registration: { value: string };
  registrationError: { error: string };
  /** A message arrived while the application is in the foreground. */
  messageReceived: PushMessage;
  /** The user tapped a message. */
  messageTapped: { message: PushMessage };
}

export interface PushListenerHandle {
  remove(): Promise<void>;
}

export interface PushPlugin {
  checkPermissions(): Promise<{ receive: PushPermission }>;
  requestPermissions(): Promise<{ receive: PushPermission }>;
  /** Registers the device; the token arrives through the "registration" event. */
  register(): Promise<void>;
  addListener<E extends keyof PushPluginEvents>(event: E, handler: (payload: PushPluginEvents[E]) => void): Promise<PushListenerHandle>;
}

export function pushPlugin(): PushPlugin | null {
  return mobilePlugin<PushPlugin>(PUSH_PLUGIN_NAME);
}
