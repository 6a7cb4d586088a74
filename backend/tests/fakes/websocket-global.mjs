// Gives Node 20 the browser's WebSocket before the realtime client looks for
// one (Node 22 has its own). Import this module before the client.
import { TestWebSocket } from './websocket-client.mjs';

if (typeof globalThis.WebSocket === 'undefined') globalThis.WebSocket = TestWebSocket;
