// Runs in the program's page (injected by fuzz-e2e.py through WebDriver): sends seeded random
// calls to every registered command through the internals object, raw requests with random
// headers and bodies to the ipc scheme, and random paths to the tourvane scheme. Every call
// must be answered (a result or an error); progress and counts land in window.__fuzz.
//
// setup = { seed, calls, seconds, commands: [full names], internals, ipcScheme, appScheme,
//           skip: [full names that end the run or wait for a user], userWaiting: [full names],
//           localFolder, fifo }
(function startFuzz(setup) {
  let state = 0;
  // mulberry32: small, fast and the same on every run for one seed.
  function random() {
    state = (state + 0x6d2b79f5) | 0;
    let t = Math.imul(state ^ (state >>> 15), 1 | state);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  }
  state = setup.seed | 0;
  const below = (n) => Math.floor(random() * n);
  const pick = (list) => list[below(list.length)];

  const keys = ['path', 'options', 'db', 'query', 'values', 'rid', 'len', 'offset', 'whence', 'message', 'title',
    'kind', 'url', 'with', 'paths', 'directory', 'event', 'target', 'payload', 'value', 'label', 'onEvent', 'handler',
    'fromPath', 'toPath', 'oldPath', 'newPath', 'data', 'code', 'recursive', 'filters', 'defaultPath', 'bytes',
    'updateRid', 'bytesRid', 'timeout', 'headers', 'service', 'account', 'secret', 'items', 'id', 'text'];
  const texts = () => [
    '', 'a', '.', '..', '../../etc/passwd', '/', '/etc/passwd', setup.localFolder, setup.localFolder + '/fuzz',
    setup.localFolder + '/fuzz/' + below(100), setup.localFolder + '/../x', 'sqlite:tourvane.db', 'sqlite:fuzz.db',
    'SELECT 1', "SELECT CAST(x'ff' AS TEXT)", 'CREATE TABLE IF NOT EXISTS f (a)', '__CHANNEL__:' + below(10),
    '__CHANNEL__:abc', 'https:', 'file:///etc/passwd', 'javascript:alert(1)', '%ff%fe', '\u0000',
    '\ud800', '\udfff\ud800', '💥', 'é'.repeat(below(50)), 'x'.repeat(below(3) === 0 ? 100000 : 10),
    'info', 'warning', 'error', 'tourvane://click', 'Logical', 'Physical'];
  const numbers = () => [0, -1, 1, 2, 3, 7, 15, 23, 24, 255, 256, 65535, 2147483647, 2147483648, 4294967295,
    4294967296, -2147483649, 9007199254740991, -9007199254740991, 1e308, -1e308, 0.5, -0.0, 1e-300];

  function value(depth) {
    const choice = below(depth > 6 ? 5 : 9);
    switch (choice) {
      case 0: return null;
      case 1: return random() < 0.5;
      case 2: return pick(numbers());
      case 3: return pick(texts());
      case 4: return random() * 1e6 - 5e5;
      case 5: { const list = []; for (let i = below(6); i > 0; i--) list.push(value(depth + 1)); return list; }
      case 6: return object(depth + 1);
      case 7: { let nested = 0; for (let i = below(10) ? 40 + below(400) : 2000 + below(4000); i > 0; i--) nested = [nested]; return nested; }
      default: { const bytes = []; for (let i = below(64); i > 0; i--) bytes.push(below(256)); return bytes; }
    }
  }
  function object(depth) {
    const result = {};
    for (let i = below(6); i > 0; i--) result[random() < 0.8 ? pick(keys) : pick(texts())] = value(depth);
    return result;
  }
  function randomBytes(length) {
    const bytes = new Uint8Array(length);
    for (let i = 0; i < length; i++) bytes[i] = below(256);
    return bytes;
  }
  function payloadFor(command) {
    if (setup.userWaiting.includes(command)) {
      // Valid arguments would open a panel that waits for a user: only wrong types go there.
      const wrong = object(1);
      wrong.message = pick([5, [], {}, true]);
      wrong.options = pick([5, 'options', [], true]);
      return wrong;
    }
    switch (below(6)) {
      case 0: return undefined;
      case 1: return randomBytes(below(2) ? below(64) : 70000);
      case 2: return value(0);
      default: return object(0);
    }
  }
  function headers() {
    const result = {};
    const names = ['path', 'options', 'rid', 'Content-Type', setup.channelIdHeader, 'X-Fuzz', 'Origin'];
    for (let i = below(4); i > 0; i--) result[pick(names)] = pick(['', '%ff', '%2Fetc%2Fpasswd', '1', '-1',
      '4294967296', 'application/json', 'text/plain', '{"a":1}', encodeURIComponent(setup.localFolder + '/h' + below(9))]);
    return result;
  }

  const fuzz = window.__fuzz = { calls: 0, results: 0, errors: 0, unanswered: 0, done: false, seed: setup.seed,
    schemeCalls: 0, fileCalls: 0, posted: 0, hostile: 0, failures: [] };
  const internals = window[setup.internals];
  const deadline = Date.now() + setup.seconds * 1000;
  const answered = (promise) => new Promise((resolve) => {
    const timer = setTimeout(() => resolve('timeout'), 60000);
    promise.then(() => { clearTimeout(timer); resolve('result'); }, () => { clearTimeout(timer); resolve('error'); });
  });
  function count(kind, what) {
    if (kind === 'result') fuzz.results++;
    else if (kind === 'error') fuzz.errors++;
    else { fuzz.unanswered++; if (fuzz.failures.length < 20) fuzz.failures.push(what); }
  }

  function randomPath() {
    const parts = ['', 'index.html', 'assets', '..', '.', '%2e%2e', '%2F', '%00', '%ff', '%', '%zz', 'a'.repeat(300),
      'x'.repeat(5000), '?', '#', '//', '\\', 'é', '%C3%A9', 'favicon.ico', 'manifest.json'];
    let path = '';
    for (let i = 1 + below(6); i > 0; i--) path += (random() < 0.8 ? '/' : '') + pick(parts);
    return path;
  }

  // Calls known to have ended or hung the program once: long addresses, deeply nested byte bodies,
  // NUL in SQL, pragmas that name folders, huge titles, images announcing billions of pixels, reads
  // of a FIFO, floods far beyond the workers' own concurrency, tokenizers by address, process-wide
  // pragmas, answers of gigabytes and vector images that take a minute to draw.
  const announcesBillionsOfPixels = [137, 80, 78, 71, 13, 10, 26, 10, 0, 0, 0, 13, 73, 72, 68, 82, 0, 0, 109, 96, 0, 0,
    109, 96, 8, 6, 0, 0, 0, 147, 185, 129, 34, 0, 0, 0, 9, 73, 68, 65, 84, 120, 156, 99, 0, 0, 0, 1, 0, 1, 94, 255, 125,
    249, 0, 0, 0, 0, 73, 69, 78, 68, 174, 66, 96, 130];
  const hostile = [
    () => ['plugin:shell|open', { path: 'https://' + 'c'.repeat(100000 + below(400000)) }],
    () => ['plugin:opener|open_url', { url: 'https://' + 'c'.repeat(100000 + below(400000)) }],
    () => ['plugin:sql|execute_batch', new TextEncoder().encode(pick(['', '{"db": "sqlite:fuzz.db", "statements": '])
      + pick(['[', '{"a":', '[{"rows":']).repeat(1000 + below(500000)))],
    () => ['plugin:sql|load', { db: 'sqlite:fuzz.db' }],
    () => [pick(['plugin:sql|execute', 'plugin:sql|select']), { db: 'sqlite:fuzz.db', values: [],
      query: pick(['SELECT 1;\u0000', '\u0000', 'SELECT 1;\u0000SELECT 2', 'CREATE TABLE IF NOT EXISTS n (a);\u0000 '])}],
    () => ['plugin:sql|execute', { db: 'sqlite:fuzz.db', values: [], query: pick([
      "PRAGMA temp_store_directory = '/tmp'", "PRAGMA data_store_directory = '/tmp'", 'PRAGMA temp_store = FILE',
      "ATTACH DATABASE '/tmp/fuzz-attached.db' AS a", "VACUUM INTO '/tmp/fuzz-copy.db'", "SELECT load_extension('/tmp/x')"]) }],
    () => ['plugin:window|set_title', { value: 'x'.repeat(pick([4097, 300000, 17 * 1024 * 1024])) }],
    () => ['plugin:window|set_size', { value: { [pick(['Logical', 'Physical'])]: { width: pick([16385, 1e6, 65536]), height: 100 } } }],
    () => ['plugin:image|from_bytes', new Uint8Array(announcesBillionsOfPixels)],
    () => ['plugin:image|from_bytes', new TextEncoder().encode("<svg xmlns='http://www.w3.org/2000/svg' width='3000' "
      + "height='3000'><filter id='f'>" + "<feGaussianBlur stdDeviation='400'/>".repeat(1 + below(8))
      + "</filter><rect width='3000' height='3000' filter='url(#f)'/></svg>")],
    () => [pick(['plugin:sql|execute', 'plugin:sql|select']), { db: 'sqlite:fuzz.db', values: [], query: pick([
      "SELECT hex(fts3_tokenizer('simple'))", "SELECT fts3_tokenizer('evil', x'4141414141414141')",
      'CREATE VIRTUAL TABLE IF NOT EXISTS planted USING fts3(tokenize=evil)', 'PRAGMA hard_heap_limit = 65536',
      'PRAGMA soft_heap_limit = 65536', 'PRAGMA threads = 8', "SELECT sqlite_log(1, 'x')",
      'SELECT zeroblob(' + pick([1e8, 1e9, 2147483647]) + ')', 'SELECT randomblob(100000000)',
      "SELECT length(printf('%.*c', 100000000, 'x'));".repeat(1 + below(3)),
      'WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c LIMIT 2500000) SELECT x FROM c']) }],
    () => [pick(['plugin:fs|read_file', 'plugin:fs|read_text_file', 'plugin:fs|read_text_file_lines']), { path: setup.fifo }],
    () => ['plugin:dialog|message', { message: 5, title: 'x'.repeat(1000000) }],
  ];
  async function hostileCall() {
    const [command, payload] = pick(hostile)();
    let promise;
    try { promise = internals.invoke(command, payload); } catch (error) { promise = Promise.reject(error); }
    count(await answered(promise), command);
  }
  async function flood() {
    // Hundreds of calls of one command at once (notifications among them).
    const command = random() < 0.3 ? 'plugin:notification|notify' : pick(setup.commands);
    if (setup.skip.includes(command) || setup.userWaiting.includes(command)) return;
    const payload = command === 'plugin:notification|notify' ? { options: { title: 'Flood', body: 'b' } } : payloadFor(command);
    const calls = Array.from({ length: 200 + below(800) }, () => {
      try { return answered(internals.invoke(command, payload)); } catch (error) { return Promise.resolve('error'); }
    });
    for (const kind of await Promise.all(calls)) count(kind, command);
    fuzz.calls += calls.length - 1;
  }

  async function oneCall() {
    const kind = below(10);
    fuzz.calls++;
    if (kind === 3 && random() < 0.3) {
      fuzz.hostile++;
      await (random() < 0.05 ? flood() : hostileCall());
      return;
    }
    if (kind === 0) {
      // The tourvane scheme and its embedded files.
      fuzz.fileCalls++;
      const path = randomPath();
      count(await answered(fetch(setup.appScheme + '://localhost' + path).then((r) => r.arrayBuffer())), path);
      return;
    }
    if (kind === 1) {
      // Raw requests on the ipc scheme: random methods, headers and bodies, never the key.
      fuzz.schemeCalls++;
      const names = ['Content-Type', setup.callbackHeader, setup.errorHeader, setup.invokeKeyHeader, 'X-Fuzz'];
      const init = { method: pick(['POST', 'POST', 'OPTIONS', 'GET', 'PUT']), headers: {} };
      for (let i = below(5); i > 0; i--) {
        const name = pick(names);
        if (name !== setup.invokeKeyHeader) init.headers[name] = pick(['1', 'x', '-1', '4294967296', 'application/json',
          'application/octet-stream', 'text/plain', 'a/b; c=d', '%%%', '']);
      }
      if (init.method === 'POST' || init.method === 'PUT') init.body = randomBytes(below(2) ? below(200) : 100000);
      const url = setup.ipcScheme + '://localhost/' + encodeURIComponent(pick(setup.commands)) + (random() < 0.2 ? '%ff%fe' : '');
      count(await answered(fetch(url, init).then((r) => r.arrayBuffer())), url);
      return;
    }
    if (kind === 2 && random() < 0.3) {
      // Posted messages that are not valid IPC messages: the program logs them and lives on.
      fuzz.posted++;
      const text = random() < 0.5 ? JSON.stringify(object(0)) : String.fromCharCode(...randomBytes(below(100)));
      try { window.webkit.messageHandlers.ipc.postMessage(random() < 0.8 ? text : value(0)); } catch (error) { /* refused by the web view */ }
      fuzz.results++;
      return;
    }
    const command = random() < 0.97 ? pick(setup.commands) : pick(['plugin:nothing|x', 'load', 'plugin:sql', 'plugin:|', '']);
    if (setup.skip.includes(command)) { fuzz.calls--; return; }
    const payload = payloadFor(command);
    const options = random() < 0.3 ? { headers: headers() } : undefined;
    let promise;
    try { promise = internals.invoke(command, payload, options); } catch (error) { promise = Promise.reject(error); }
    count(await answered(promise), command);
  }

  async function worker() {
    while (setup.seconds > 0 ? Date.now() < deadline : fuzz.calls < setup.calls) await oneCall();
  }
  Promise.all(Array.from({ length: 24 }, worker)).then(() => { fuzz.done = true; },
    (error) => { fuzz.failures.push(String(error)); fuzz.done = true; });
})(arguments[0]);
