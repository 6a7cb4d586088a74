// A mail provider on loopback for the mailbox sign-in and the conversations:
// a consent page that sends the browser back to the redirect address with a
// code (and the state when one was given), the code exchange and refresh,
// the mailbox's address, sending, and the listing of replies to known
// message ids, and the files of a reply (listed by id; their bytes are handed
// over one by one, in base64, as the provider's attachment call does). Tests
// put replies into `inbox` (a file: {id, filename, content_type, data: base64})
// and read what was sent in `sent`; `refuseSend` makes sending fail.
import http from 'node:http';
import { randomUUID } from 'node:crypto';

export async function startFakeMailProvider({ key = 'mail-provider-key', clientId = 'client-0042', clientSecret = 'client-secret', mailbox = 'tm@mailbox.test' } = {}) {
  const codes = new Map(); // code -> { redirect_uri, email }
  const tokens = new Map(); // access or refresh token -> email
  const state = { mailbox, inbox: [], sent: [], exchanges: [], refuseExchange: false, refuseSend: false, attachmentFetches: 0 };

  const json = (response, status, body) => {
    response.writeHead(status, { 'Content-Type': 'application/json' });
    response.end(JSON.stringify(body));
  };
  const grant = (email) => {
    const access = 'access-' + randomUUID();
    const refresh = 'refresh-' + randomUUID();
    tokens.set(access, email);
    tokens.set(refresh, email);
    return { access_token: access, refresh_token: refresh, expires_in: 3600, token_type: 'Bearer' };
  };

  const posts = {
    '/oauth/token': (body) => {
      if (body.client_id !== clientId || body.client_secret !== clientSecret) return [401, { error: 'invalid_client' }];
      if (body.grant_type === 'authorization_code') {
        const issued = codes.get(body.code);
        state.exchanges.push({ code: body.code, redirect_uri: body.redirect_uri });
        if (state.refuseExchange || !issued || issued.redirect_uri !== body.redirect_uri) return [400, { error: 'invalid_grant' }];
        codes.delete(body.code);
        return [200, grant(issued.email)];
      }
      if (body.grant_type === 'refresh_token' && tokens.has(body.refresh_token)) {
        const { access_token, expires_in } = grant(tokens.get(body.refresh_token));
        return [200, { access_token, expires_in }];
      }
      return [400, { error: 'unsupported_grant_type' }];
    },
    '/userinfo': (body) => (tokens.has(body.access_token) ? [200, { email: tokens.get(body.access_token) }] : [401, { error: 'invalid_token' }]),
    '/messages/send': (body) => {
      if (!tokens.has(body.access_token)) return [401, { error: 'invalid_token' }];
      if (state.refuseSend) return [503, { error: 'mailbox_unavailable' }];
      const id = `<${randomUUID()}@mailbox.test>`;
      state.sent.push({ ...body, access_token: undefined, id });
      return [200, { id }];
    },
    '/messages/list': (body) => {
      if (!tokens.has(body.access_token)) return [401, { error: 'invalid_token' }];
      const known = new Set(body.in_reply_to ?? []);
      const listed = state.inbox.filter((m) => known.has(m.in_reply_to))
        .map((m) => ({ ...m, attachments: (m.attachments ?? []).map(({ data, ...file }) => file) }));
      return [200, { messages: listed }];
    },
    '/messages/attachment': (body) => {
      if (!tokens.has(body.access_token)) return [401, { error: 'invalid_token' }];
      state.attachmentFetches += 1;
      const message = state.inbox.find((m) => m.id === body.message_id);
      const file = message?.attachments?.find((a) => a.id && a.id === body.attachment_id);
      return file ? [200, { data: file.data, size: Buffer.from(file.data, 'base64').length }] : [404, { error: 'not_found' }];
    },
  };

  const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://127.0.0.1');
    if (request.method === 'GET' && url.pathname === '/consent') {
      const redirect = url.searchParams.get('redirect_uri');
      if (url.searchParams.get('client_id') !== clientId || !redirect) return json(response, 400, { error: 'invalid_request' });
      const code = 'code-' + randomUUID();
      codes.set(code, { redirect_uri: redirect, email: state.mailbox });
      const back = new URL(redirect);
      back.searchParams.set('code', code);
      if (url.searchParams.get('state')) back.searchParams.set('state', url.searchParams.get('state'));
      response.writeHead(302, { Location: back.toString() });
      return response.end();
    }
    let text = '';
    request.on('data', (chunk) => { text += chunk; });
    request.on('end', () => {
      const handler = posts[url.pathname];
      if (request.method !== 'POST' || !handler) return json(response, 404, { error: 'not_found' });
      if (request.headers.authorization !== `Bearer ${key}`) return json(response, 401, { error: 'bad provider key' });
      const [status, body] = handler(text ? JSON.parse(text) : {});
      return json(response, status, body);
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const url = `http://127.0.0.1:${server.address().port}`;
  return {
    url,
    consentUrl: `${url}/consent`,
    key,
    clientId,
    clientSecret,
    state,
    /** A code as the consent page would hand it out for this redirect address. */
    issueCode(redirectUri, email = state.mailbox) {
      const code = 'code-' + randomUUID();
      codes.set(code, { redirect_uri: redirectUri, email });
      return code;
    },
    /** The server settings that point at this provider. */
    settings: () => ({ TOURVANE_MAIL_PROVIDER_URL: url, TOURVANE_MAIL_PROVIDER_KEY: key, TOURVANE_MAIL_OAUTH_CLIENT_ID: clientId, TOURVANE_MAIL_OAUTH_CLIENT_SECRET: clientSecret }),
    stop: () => new Promise((resolve) => server.close(resolve)),
  };
}
