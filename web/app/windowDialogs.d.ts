// In the desktop app the shell's dialog service replaces `window.confirm`: it shows the native panel
// and answers a promise of the user's choice instead of blocking the page. A caller that tests the
// answer without awaiting it would read every question as confirmed (a promise is always truthy),
// so the type makes the promise explicit; in a browser awaiting the plain boolean changes nothing.
// Pages ask through `useConfirm` in any case; this guards the odd direct call.
export {};

declare global {
  interface Window {
    confirm(message?: string): Promise<boolean>;
  }
  function confirm(message?: string): Promise<boolean>;
}
