// "Retry Init" on the road list: forgets what the page's reads answered and loads the page again. Only the
// query caches go; the local store and its queue of writes not yet sent stay, so nothing entered is lost.
import type { QueryClient } from '@tanstack/react-query';

export function retryInit(queryClient: QueryClient, reload: () => void = () => window.location.reload()): void {
  queryClient.clear();
  reload();
}
