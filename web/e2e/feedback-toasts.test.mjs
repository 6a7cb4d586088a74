// The outcome of an action is told by one toast: a saved profile and a refused save on the profile page, in both
// themes, on a wide window and a phone-sized one. The profile page uses the small toast store, whose own viewport
// stands at the bottom right of a wide window and at the top of a narrow one.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createConfirmedAccount, readBackendEnv, uniqueEmail } from './support/accounts.mjs';
import { moveWithinApp } from './support/browser.mjs';
import { collectMessages } from './support/feedback.mjs';
import { useSite, watchedPage } from './support/harness.mjs';
import { shootBoth } from './support/screens.mjs';
import { signIn } from './landing-page.mjs';

const shared = useSite();
const PASSWORD = 'feedback-walk-1';

test('a saved and a refused profile each show one toast, and no window dialog', async (t) => {
  const backend = await readBackendEnv();
  const email = uniqueEmail('feedback');
  await createConfirmedAccount(backend, { email, password: PASSWORD, fullName: 'Fay Feedback' });
  const page = await watchedPage(t, shared.browser.context);
  await page.setViewportSize({ width: 1280, height: 800 });
  const messages = await collectMessages(page);
  await signIn(page, shared.site.url, email, PASSWORD);
  await moveWithinApp(page, '/profile');
  const save = page.getByRole('button', { name: 'Save Changes' });
  await save.waitFor();

  // Toasts stay while the pointer rests on them, so each picture catches its toast.
  const shootToast = async (text, name) => {
    const shown = page.locator('[data-sonner-toast], [data-store-toast]').filter({ hasText: text });
    await shown.hover();
    const box = await shown.boundingBox();
    const window = page.viewportSize();
    if (window.width >= 640) assert.ok(box.x + box.width > window.width - 40 && box.y + box.height > window.height - 40 && box.width <= 420, `${text}: bottom right, at most 420 px wide`);
    else assert.ok(box.y < 40, `${text}: at the top`);
    await shootBoth(page, name, { fullPage: false });
    await page.mouse.move(0, 0);
    await shown.waitFor({ state: 'detached' });
  };

  for (const [width, height, size] of [[1280, 800, 'wide'], [390, 844, 'phone']]) {
    await page.setViewportSize({ width, height });
    await page.getByLabel('First Name').fill(`Fay ${size}`);
    await save.click();
    await messages.shown('Profile updated successfully');
    await shootToast('Profile updated successfully', `toast-saved-${size}`);

    await page.route('**/rest/v1/profiles**', (route) =>
      route.request().method() === 'GET'
        ? route.continue()
        : route.fulfill({ status: 403, contentType: 'application/json', body: JSON.stringify({ message: 'permission denied for table profiles', code: '42501' }) }),
    );
    await save.click();
    await messages.shown(/^Failed to update profile: /);
    await shootToast('Failed to update profile', `toast-refused-${size}`);
    await page.unroute('**/rest/v1/profiles**');
  }

  assert.deepEqual(messages.dialogs, []);
  assert.equal(await page.locator('[data-sonner-toaster]').count() <= 1, true, 'one toaster');
  assert.deepEqual(messages.errors.map((text) => text.split(':')[0]), ['Failed to update profile', 'Failed to update profile']);
});
