// What the budget tools' walks share: a signed-in page with its messages (toasts, dialogs) collected and a tour its owner
// administers.
import { randomUUID } from 'node:crypto';
import { createConfirmedAccount, insertAsService, uniqueEmail, updateAsService } from './accounts.mjs';
import { signIn } from '../landing-page.mjs';
import { watchedPage } from './harness.mjs';
import { collectMessages } from './feedback.mjs';

export const WALK_PASSWORD = 'budget-tools-1';

/** A signed-in page whose toasts and window dialogs are kept (support/feedback.mjs); `alerts.seen(n)` resolves once n were shown. */
export async function signedInBudgetPage(t, site, context, email) {
  const page = await watchedPage(t, context);
  await page.setViewportSize({ width: 1280, height: 900 });
  const alerts = await collectMessages(page);
  await signIn(page, site.url, email, WALK_PASSWORD);
  return { page, alerts };
}

/** An account with `role`, an artist it owns and administers, and a tour of that artist. */
export async function ownedTour(backend, tag, { role = 'user' } = {}) {
  const email = uniqueEmail(tag);
  const userId = await createConfirmedAccount(backend, { email, password: WALK_PASSWORD, fullName: 'Budget Tools' });
  if (role !== 'user') await updateAsService(backend, 'profiles', userId, { role });
  const artistId = randomUUID();
  const artistName = `Tools Band ${artistId.slice(0, 8)}`;
  await insertAsService(backend, 'artists', { id: artistId, name: artistName, owner_email: email });
  await insertAsService(backend, 'artist_members', { id: randomUUID(), artist_id: artistId, user_id: userId, role: 'admin' });
  const tourId = randomUUID();
  const tourName = `Autumn Run ${tourId.slice(0, 4)}`;
  await insertAsService(backend, 'tours', {
    id: tourId, name: tourName, artist_id: artistId, artist_name: artistName, status: 'planning', start_date: '2026-09-01', end_date: '2026-09-05', created_by: email,
  });
  return { email, userId, artistId, artistName, tourId, tourName };
}

