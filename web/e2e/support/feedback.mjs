// What a page tells the user about the outcome of an action: the title of every toast it shows (kept
// after the toast closes) and the text of any window dialog (accepted at once), in the order shown.
// `messages.seen(n)` resolves once n were shown, `messages.shown(textOrPattern)` once a matching one was;
// `messages.dialogs` holds the window dialogs alone, `messages.errors` the error toasts and the dialogs.

/* global window, document, MutationObserver, Element -- watchToasts runs inside the page */

let bindings = 0;

/** Runs in the page: reports each toast once, with its title and kind, as it appears. */
function watchToasts(name) {
  // The page toaster's toasts and those of the small store's own viewport.
  const TOASTS = '[data-sonner-toast], [data-store-toast]';
  const reported = new WeakSet();
  const report = (toast) => {
    const title = toast.querySelector('[data-title]');
    if (!title || reported.has(toast)) return;
    reported.add(toast);
    void window[name](title.textContent ?? '', toast.getAttribute('data-type'));
  };
  new MutationObserver((changes) => {
    for (const change of changes)
      for (const node of change.addedNodes) {
        if (!(node instanceof Element)) continue;
        if (node.matches(TOASTS)) report(node);
        node.querySelectorAll(TOASTS).forEach(report);
      }
  }).observe(document, { childList: true, subtree: true });
}

export async function collectMessages(page) {
  const messages = [];
  const waiting = [];
  messages.dialogs = [];
  messages.errors = [];
  // Waits for a condition on the messages; after `timeout` ms it fails, naming what was shown.
  const until = (done, what, timeout = 30000) =>
    new Promise((resolve, reject) => {
      if (done()) return resolve();
      const waiter = { done, resolve: () => (clearTimeout(timer), resolve()) };
      const timer = setTimeout(() => {
        waiting.splice(waiting.indexOf(waiter), 1);
        reject(new Error(`no message ${what} within ${timeout} ms; shown: ${JSON.stringify(messages)}`));
      }, timeout);
      waiting.push(waiter);
    });
  messages.seen = (count, timeout) => until(() => messages.length >= count, `number ${count}`, timeout);
  const matches = (match) => (text) => (typeof match === 'string' ? text === match : match.test(text));
  messages.shown = async (match, timeout) => {
    await until(() => messages.some(matches(match)), String(match), timeout);
    return messages.find(matches(match));
  };
  const add = (text) => {
    messages.push(text);
    for (const waiter of waiting.filter((w) => w.done())) {
      waiting.splice(waiting.indexOf(waiter), 1);
      waiter.resolve();
    }
  };
  page.on('dialog', (dialog) => {
    messages.dialogs.push(dialog.message());
    messages.errors.push(dialog.message());
    add(dialog.message());
    void dialog.accept();
  });
  const binding = `__toastShown${++bindings}`;
  await page.exposeBinding(binding, (_source, text, type) => {
    if (type === 'error') messages.errors.push(text);
    add(text);
  });
  // Installed for every document the page loads, and in the one it shows now.
  await page.addInitScript(watchToasts, binding);
  await page.evaluate(watchToasts, binding);
  return messages;
}

/** Resolves with the next message the page shows (a toast's title or a window dialog's text). */
export async function nextMessage(messages) {
  const count = messages.length + 1;
  await messages.seen(count);
  return messages[count - 1];
}
