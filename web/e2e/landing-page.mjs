// Page object of the landing page, shared by the end-to-end tests that sign in.

/** Page object of the landing page. */
export class LandingPage {
  constructor(page, siteUrl) {
    this.page = page;
    this.siteUrl = siteUrl;
  }

  async open() {
    await this.page.goto(this.siteUrl + '/landing');
    await this.page.getByLabel('Email').waitFor();
    return this;
  }

  submitButton(name) {
    return this.page.getByRole('button', { name, exact: true });
  }

  async fill({ fullName, email, password, confirmation }) {
    if (fullName !== undefined) await this.page.getByLabel('Full name').fill(fullName);
    if (email !== undefined) await this.page.getByLabel('Email').fill(email);
    if (password !== undefined) await this.page.getByLabel('Password', { exact: true }).fill(password);
    if (confirmation !== undefined) await this.page.getByLabel('Confirm password').fill(confirmation);
  }

  async message(tone) {
    const role = tone === 'error' ? 'alert' : 'status';
    const box = this.page.getByRole(role).filter({ hasNotText: /^$/ }).first();
    await box.waitFor();
    return (await box.innerText()).trim();
  }
}

/** Signs in from the landing page and waits for the frame's main navigation. */
export async function signIn(page, siteUrl, email, password) {
  const landing = await new LandingPage(page, siteUrl).open();
  await landing.fill({ email, password });
  await landing.submitButton('Sign In').click();
  await page.getByRole('navigation', { name: 'Main' }).waitFor();
}
