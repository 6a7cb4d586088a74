// Push messages arriving while the app is open show in the page's toaster. The push module is handed the
// toaster here, so that it (and the store that loads it) never imports page code.
import { configurePush } from '../../backend/push/pushNotifications';
import { toast } from '../../foundation/ui/toaster';

export function wirePushToasts(): void {
  configurePush({ toast: (title, options) => void toast(title, options) });
}
