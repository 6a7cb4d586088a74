// What the share-link tests (day sheets, budgets) check alike about opening a link's page.
import assert from 'node:assert/strict';

/** An "Authorization: Basic" header with any user name and the password. */
export const basicAuth = (password) => ({ Authorization: 'Basic ' + Buffer.from(`anyone:${password}`).toString('base64') });

/**
 * A protected link answers 401 with a Basic prompt without the password or with a wrong one and 200 with it;
 * an unknown and a malformed token answer 404. `openPage(token, headers)` fetches the link's page.
 */
export async function assertPasswordAndUnknownTokens(openPage, protectedToken, password) {
  const cases = [
    [protectedToken, {}, 401],
    [protectedToken, basicAuth('wrong'), 401],
    [protectedToken, basicAuth(password), 200],
    ['A'.repeat(43), {}, 404],
    ['../../etc/passwd', {}, 404],
  ];
  for (const [token, headers, status] of cases) {
    const response = await openPage(token, headers);
    assert.equal(response.status, status, `${token.slice(0, 8)} ${JSON.stringify(headers)}`);
    if (status === 401) assert.match(response.headers.get('www-authenticate'), /^Basic /);
  }
}
