// The day sheet's content fits its cards, in Chromium against the built front end and the running local backend:
// at 1280 × 800 (two columns of cards beside the list of days, each wide enough for an address line) and on a phone, phone numbers stay on one line,
// e-mail addresses break only between their parts (before "@", "." or "/", after a hyphen), the travel form's time, day and zone fields show their
// values whole and its duration button stays inside its card; an administrator's Diagnostics button covers no
// control at any scroll position.
// Build with the backend's settings first (tools/build-web.sh); these tests fail without a backend.
/* global document, window, getComputedStyle */
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { createConfirmedAccount, insertAsService, readBackendEnv, uniqueEmail, updateAsService } from './support/accounts.mjs';
import { moveWithinApp } from './support/browser.mjs';
import { useSite, watchedPage } from './support/harness.mjs';
import { signIn } from './landing-page.mjs';
import { shootBoth } from './support/screens.mjs';
import { localDay } from './support/days.mjs';

const shared = useSite();

const PHONE = '+44 (0) 113 496 0000';
const EMAIL = 'production.manager@brudenell-social-club.example.com';

/** A platform administrator who administers an artist with one tour and a busy day. */
async function busyDay(backend) {
  const email = uniqueEmail('ds-fit');
  const userId = await createConfirmedAccount(backend, { email, password: 'fit-pass-1', fullName: 'Fia Fit' });
  await updateAsService(backend, 'profiles', userId, { role: 'admin' });
  const artist = { id: randomUUID(), name: `Fit ${randomUUID().slice(0, 8)}`, owner_email: email };
  await insertAsService(backend, 'artists', artist);
  await insertAsService(backend, 'artist_members', { id: randomUUID(), artist_id: artist.id, user_id: userId, role: 'admin' });
  const tourId = randomUUID();
  const dayId = randomUUID();
  await insertAsService(backend, 'tours', { id: tourId, name: 'Fit Tour', artist_id: artist.id, artist_name: artist.name, status: 'active', home_country: 'GB' });
  await insertAsService(backend, 'tour_dates', { id: dayId, tour_id: tourId, date: localDay(0), name: 'Brudenell Social Club', city: 'Leeds', country: 'GB', day_type: 'show_day' });
  for (let hour = 8; hour < 22; hour++) {
    await insertAsService(backend, 'tourvane_schedule_items', { id: randomUUID(), tour_id: tourId, venue_id: dayId, title: `Call ${hour}`, start_time: `${String(hour).padStart(2, '0')}:00`, visibility_mode: 'everyone' });
  }
  for (const name of ['Pat Promoter', 'Sam Stage']) {
    await insertAsService(backend, 'tourvane_contacts', { id: randomUUID(), tour_id: tourId, venue_id: dayId, name, role: 'Production', phone: PHONE, email: EMAIL });
  }
  return { email, tourId };
}

/** What does not fit, measured in the page: an empty list when everything does. */
function misfits() {
  const problems = [];
  const lineHeight = (element) => parseFloat(getComputedStyle(element).lineHeight) || parseFloat(getComputedStyle(element).fontSize) * 1.5;
  for (const phone of document.querySelectorAll('[data-testid=phone-actions]')) {
    if (phone.getBoundingClientRect().height > lineHeight(phone) * 1.5) problems.push(`phone on more than one line: ${phone.textContent}`);
  }
  for (const link of document.querySelectorAll('a[href^="mailto:"]')) {
    const text = link.textContent ?? '';
    const walker = document.createTreeWalker(link, 4);
    const range = document.createRange();
    let previousTop = null;
    let offsetInText = 0;
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      for (let index = 0; index < node.length; index++) {
        range.setStart(node, index);
        range.setEnd(node, index + 1);
        const box = range.getBoundingClientRect();
        const character = text[offsetInText + index];
        const after = text[offsetInText + index - 1];
        if (previousTop !== null && box.height > 0 && box.top > previousTop + 2 && !'@./'.includes(character) && after !== '-') {
          problems.push(`e-mail broken inside a word before "${text.slice(offsetInText + index)}"`);
        }
        if (box.height > 0) previousTop = box.top;
      }
      offsetInText += node.length;
    }
  }
  const measure = document.createElement('canvas').getContext('2d');
  for (const field of document.querySelectorAll('form[aria-label="Travel leg"] select, form[aria-label="Travel leg"] input[type=time]')) {
    const style = getComputedStyle(field);
    measure.font = `${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
    const shown = field.tagName === 'SELECT' ? (field.selectedOptions[0]?.textContent ?? '') : '00:00';
    // The value's text, the field's padding and room for the arrow or clock button.
    const needed = measure.measureText(shown).width + parseFloat(style.paddingLeft) + parseFloat(style.paddingRight) + 20;
    if (field.clientWidth < needed) problems.push(`${field.id || field.getAttribute('aria-label')} cut: ${field.clientWidth}px for ${Math.ceil(needed)}px`);
  }
  for (const button of document.querySelectorAll('form[aria-label="Travel leg"] button')) {
    const form = button.closest('form').getBoundingClientRect();
    const box = button.getBoundingClientRect();
    if (box.width > 0 && (box.right > form.right + 1 || button.scrollWidth > button.clientWidth + 1)) problems.push(`button spills out: ${button.textContent}`);
  }
  if (document.documentElement.scrollWidth > document.documentElement.clientWidth + 1) problems.push(`the page scrolls sideways: ${document.documentElement.scrollWidth}px`);
  return problems;
}

/** The controls the Diagnostics button overlaps on the screen as it is now scrolled. */
function coveredControls() {
  const diagnostics = [...document.querySelectorAll('button')].find((button) => button.textContent.includes('Diagnostics'));
  if (!diagnostics) return ['no Diagnostics button'];
  const mine = diagnostics.getBoundingClientRect();
  const covered = [];
  for (const control of document.querySelectorAll('button, a[href], input, select, textarea, [role=button]')) {
    if (control === diagnostics || diagnostics.contains(control)) continue;
    const box = control.getBoundingClientRect();
    if (box.width === 0 || box.height === 0 || box.bottom < 0 || box.top > window.innerHeight) continue;
    if (box.left < mine.right && mine.left < box.right && box.top < mine.bottom && mine.top < box.bottom) covered.push((control.textContent || control.getAttribute('aria-label') || control.tagName).trim());
  }
  return covered;
}

test('Day sheet: contacts and the travel form fit at 1280 px and on a phone; Diagnostics covers no control', async (t) => {
  const backend = await readBackendEnv();
  const { email, tourId } = await busyDay(backend);
  const page = await watchedPage(t, shared.browser.context);
  await page.setViewportSize({ width: 1280, height: 800 });
  await signIn(page, shared.site.url, email, 'fit-pass-1');
  await moveWithinApp(page, `/tourvane-tour?tour=${tourId}&date=${localDay(0)}`);
  await page.getByTestId('contact-card').first().waitFor();
  await page.getByTestId('schedule-section').getByText('Call 21').waitFor();

  // The Diagnostics button, from the top of the page to its foot.
  const height = await page.evaluate(() => document.documentElement.scrollHeight);
  for (let top = 0; top <= height; top += 200) {
    await page.evaluate((y) => window.scrollTo(0, y), top);
    assert.deepEqual(await page.evaluate(coveredControls), [], `scrolled to ${top}px`);
  }
  await page.evaluate(() => window.scrollTo(0, 0));

  await page.getByTestId('travel-info-section').getByRole('button', { name: 'Add Travel Info' }).click();
  const legForm = page.getByRole('form', { name: 'Travel leg' });
  await legForm.locator('#leg-departure-day').selectOption({ label: 'Day Before' });
  await legForm.getByRole('button', { name: 'Calculate duration via Google Maps' }).waitFor();
  await legForm.scrollIntoViewIfNeeded();
  assert.deepEqual(await page.evaluate(misfits), [], 'at 1280 × 800');
  const columnWidths = await page.evaluate(() => [1, 2].map((n) => document.querySelector(`[data-testid="day-column-${n}"]`)?.getBoundingClientRect().width ?? 0));
  assert.ok(columnWidths.every((width) => width >= 400), `columns of ${columnWidths.join(' and ')} px at 1280`);
  await shootBoth(page, 'day-sheet-fit-1280', { fullPage: false });

  await page.setViewportSize({ width: 390, height: 844 });
  await page.getByRole('tab', { name: 'Contacts & Guests' }).click();
  await page.getByTestId('contact-card').first().waitFor();
  assert.deepEqual(await page.evaluate(misfits), [], 'on a phone');
  await shootBoth(page, 'day-sheet-fit-phone', { fullPage: false });
});
