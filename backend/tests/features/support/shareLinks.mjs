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

/**
 * Password guesses are bounded: each check spends the client address's budget (4 in the server under test), each
 * wrong password the budget of the link from that address (2); beyond either the page answers 429 with Retry-After,
 * even to the right password. A stranger's wrong guesses never lock the link for readers at other addresses. A
 * request without a password spends nothing. `openPage(token, headers)` fetches the link's page from a server that
 * trusts 127.0.0.1 as a proxy, so X-Forwarded-For names each client.
 */
export async function assertPasswordGuessesBounded(openPage, protectedToken, password) {
  const run = Math.random().toString(16).slice(2, 6);
  let clients = 0;
  const fresh = () => { clients += 1; return { 'X-Forwarded-For': `2001:db8:${run}:5::${clients}` }; };
  const guesser = fresh();
  const second = fresh();
  const reader = fresh();
  const cases = [
    ['no password asked of the guesser', guesser, {}, 401],
    ['no password again', guesser, {}, 401],
    ['first guess', guesser, basicAuth('wrong-1'), 401],
    ['second guess', guesser, basicAuth('wrong-2'), 401],
    ['the guesser has no wrong passwords left on this link', guesser, basicAuth(password), 429],
    ['a reader elsewhere still opens it', fresh(), basicAuth(password), 200],
    ['a second stranger guesses', second, basicAuth('wrong-3'), 401],
    ['and guesses again', second, basicAuth('wrong-4'), 401],
    ['the second stranger is stopped too', second, basicAuth(password), 429],
    ['the guesser stays stopped', guesser, basicAuth(password), 429],
    ['a reader opens it once', reader, basicAuth(password), 200],
    ['twice', reader, basicAuth(password), 200],
    ['three times', reader, basicAuth(password), 200],
    ['four times', reader, basicAuth(password), 200],
    ['the reader has no checks left', reader, basicAuth(password), 429],
    ['and another reader still opens it', fresh(), basicAuth(password), 200],
  ];
  for (const [what, client, headers, status] of cases) {
    const response = await openPage(protectedToken, { ...client, ...headers });
    assert.equal(response.status, status, what);
    if (status === 429) assert.ok(Number(response.headers.get('retry-after')) > 0, what);
  }
}

/**
 * Guessing spread over many addresses is slowed by the link's own budget (4 wrong passwords from all addresses in
 * the server under test): past it, every address that has guessed the link wrong waits a delay that doubles with
 * each wrong password, whatever it sends; an address that never guessed wrong still opens the link with the right
 * password at once. Twelve addresses guessing once each make the delay 2^8 s, longer than any run of this check.
 */
export async function assertGuessingSpreadOverAddressesSlowed(openPage, protectedToken, password) {
  const run = Math.random().toString(16).slice(2, 6);
  let clients = 0;
  const fresh = () => { clients += 1; return { 'X-Forwarded-For': `2001:db8:${run}:6::${clients}` }; };
  const guessers = Array.from({ length: 12 }, fresh);
  for (const [i, guesser] of guessers.entries()) {
    assert.equal((await openPage(protectedToken, { ...guesser, ...basicAuth(`spread-${i}`) })).status, 401, `guess ${i}`);
  }
  const cases = [
    ['a guesser guesses again', guessers[0], basicAuth('spread-again'), 429],
    ['a guesser sends the right password', guessers[1], basicAuth(password), 429],
    ['an address that never guessed opens it', fresh(), basicAuth(password), 200],
    ['a new address guesses once', fresh(), basicAuth('spread-new'), 401],
    ['the guessers stay slowed', guessers[11], basicAuth(password), 429],
  ];
  for (const [what, client, headers, status] of cases) {
    const response = await openPage(protectedToken, { ...client, ...headers });
    assert.equal(response.status, status, what);
    if (status === 429) assert.ok(Number(response.headers.get('retry-after')) > 1, what);
  }
}

/** The server settings the guessing checks expect. */
export const guessingBudgets = {
  TOURVANE_TRUSTED_PROXIES: '127.0.0.1',
  TOURVANE_RATE_LIMIT_WINDOW_SECONDS: '3600',
  TOURVANE_SHARE_LINK_CHECKS_PER_CLIENT: '4',
  TOURVANE_SHARE_LINK_FAILURES_PER_LINK: '2',
  TOURVANE_SHARE_LINK_FAILURES_BEFORE_DELAY: '4',
};
