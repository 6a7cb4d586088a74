// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { TOKEN_LENGTH, joinTeamLink, newInvitationToken } from './invitationToken';
import { assignmentMail, escapeHtml, invitationMailHtml, invitationMailSubject, invitationNotice } from './inviteMail';
import { DEFAULT_MODULES, moduleLetters, toggleModule } from './modules';
import { filterUsers, listedUsers, mayDelete, mayManageUsers, mayToggleStatus, type Grant, type ListedUser } from './userListing';

describe('invitation tokens', () => {
  it('are 32 lower-case letters and digits, different each time', () => {
    const tokens = new Set(Array.from({ length: 50 }, () => newInvitationToken()));
    expect(tokens.size).toBe(50);
    for (const token of tokens) expect(token).toMatch(new RegExp(`^[a-z0-9]{${TOKEN_LENGTH}}$`));
  });

  it('skip the bytes that would favour some characters', () => {
    // All-255 bytes are never used; the generator asks again until it has enough good ones.
    let calls = 0;
    const random = (bytes: Uint8Array) => bytes.fill(calls++ === 0 ? 255 : 37);
    expect(newInvitationToken(random)).toBe('b'.repeat(TOKEN_LENGTH));
  });

  it.each([
    ['https://tourvane.example', 'https://tourvane.example/join-team?token=abc'],
    ['https://tourvane.example/', 'https://tourvane.example/join-team?token=abc'],
    ['http://127.0.0.1:5173', 'http://127.0.0.1:5173/join-team?token=abc'],
  ])('join link on %s', (origin, link) => expect(joinTeamLink('abc', origin)).toBe(link));
});

describe('invitation texts', () => {
  const text = { inviter: 'Eve <script>', artist: 'A & "B"', role: 'editor', modules: ['budgeting', 'merch'] };

  it('escape the names in the HTML', () => {
    const html = invitationMailHtml(text, 'https://x.example/join-team?token=t&x=1');
    expect(html).toContain('Eve &lt;script&gt; has invited you to access <strong>A &amp; &quot;B&quot;</strong> as <strong>editor</strong>');
    expect(html).not.toContain('<script>');
    expect(html).toContain('href="https://x.example/join-team?token=t&amp;x=1"');
    expect(html).toContain('background:#7C3AED');
    expect(html).toContain('<strong>Modules:</strong> budgeting, merch');
  });

  it.each([
    ['<b>', '&lt;b&gt;'], ['a&b', 'a&amp;b'], [`"'`, '&quot;&#39;'], ['plain', 'plain'],
  ])('escapeHtml(%s)', (input, output) => expect(escapeHtml(input)).toBe(output));

  it('name the team in the subject and write the notice', () => {
    expect(invitationMailSubject('Mary Smith Team')).toBe('Join Mary Smith Team on Tourvane');
    const notice = invitationNotice(text);
    expect(notice.message.subject).toBe('New artist access: A & "B"');
    expect(notice.message.body).toBe('Eve <script> has invited you to access A & "B" as editor.\n\nModules: budgeting, merch\n\nAccept this invitation to start working with A & "B".');
  });

  it.each([
    ['Ann Lee', 'Hi Ann Lee,'], [null, 'Hi sam,'], ['  ', 'Hi sam,'],
  ])('assignment mail greets %s', (name, greeting) => {
    const mail = assignmentMail({ userName: name, userEmail: 'sam@example.test', assigner: 'Eve', level: 'viewer', artist: 'Band', site: 'https://s' });
    expect(mail.subject).toBe("You've been added to Band");
    expect(mail.body.split('\n')[0]).toBe(greeting);
    expect(mail.body).toContain('Eve has given you viewer access to Band on Tourvane.');
    expect(mail.body).toContain('Log in to get started: https://s');
  });
});

describe('modules', () => {
  it.each([
    [['budgeting', 'on_the_road', 'tourvane'], 'B, OTR, TV'], [['merch', 'riders', 'advance'], 'M, R, A'], [['unknown'], 'B'], [null, ''],
  ])('letters of %j', (keys, letters) => expect(moduleLetters(keys)).toBe(letters));

  it('toggle', () => {
    expect(toggleModule(DEFAULT_MODULES, 'merch')).toEqual(['budgeting', 'on_the_road', 'tourvane', 'merch']);
    expect(toggleModule(DEFAULT_MODULES, 'tourvane')).toEqual(['budgeting', 'on_the_road']);
  });
});

describe('user listing', () => {
  const supers = ['boss@example.test'];
  const dev: ListedUser = { id: 'd', email: 'dev@example.test', role: 'developer' };
  const admin: ListedUser = { id: 'a', email: 'Admin@example.test', role: 'admin' };
  const owner: ListedUser = { id: 'o', email: 'owner@example.test', role: 'user' };
  const boss: ListedUser = { id: 'b', email: 'BOSS@example.test', role: 'user' };
  const member: ListedUser = { id: 'm', email: 'member@example.test', full_name: 'Mia Member', status: 'disabled' };
  const grantee: ListedUser = { id: 'g', email: 'grantee@example.test', full_name: 'Gus' };
  const other: ListedUser = { id: 'x', email: 'other@example.test' };
  const profiles = [dev, admin, owner, member, grantee, other];
  const grants: Grant[] = [
    { id: '1', artist_name: 'Mine', user_email: 'GRANTEE@example.test ' },
    { id: '2', artist_name: 'Theirs', user_email: 'other@example.test' },
  ];
  const artists = [{ id: 'ar1', name: 'Mine', owner_email: 'admin@example.test' }, { id: 'ar2', name: 'Theirs', owner_email: 'z@example.test' }];

  it.each<[string, ListedUser, boolean, boolean]>([
    ['developer', dev, false, true], ['administrator', admin, false, true], ['super administrator address', boss, false, true],
    ['team owner', owner, true, true], ['anyone else', owner, false, false],
  ])('%s may use the page: %s', (_name, user, ownsTeam, allowed) => expect(mayManageUsers(user, supers, ownsTeam)).toBe(allowed));

  it.each<[string, ListedUser, string[]]>([
    ['developers see everyone', dev, profiles.map((p) => p.id)],
    ['administrators see members and grantees of their artists', admin, ['m', 'g']],
    ['team owners see nobody', owner, []],
  ])('%s', (_name, me, ids) => {
    expect(listedUsers(me, supers, profiles, ['MEMBER@example.test'], grants, artists).map((u) => u.id)).toEqual(ids);
  });

  it.each<[string, Parameters<typeof filterUsers>[2], string[]]>([
    ['search by name', { search: 'mia', status: 'all', artist: 'all' }, ['m']],
    ['search by e-mail', { search: 'GRANTEE', status: 'all', artist: 'all' }, ['g']],
    ['missing status counts as active', { search: '', status: 'active', artist: 'all' }, ['g', 'x']],
    ['disabled', { search: '', status: 'disabled', artist: 'all' }, ['m']],
    ['by artist', { search: '', status: 'all', artist: 'Theirs' }, ['x']],
  ])('filter: %s', (_name, filter, ids) => expect(filterUsers([member, grantee, other], grants, filter).map((u) => u.id)).toEqual(ids));

  it.each<[string, ListedUser, ListedUser, boolean, boolean]>([
    ['oneself', admin, admin, false, false],
    ['a developer', dev, { ...dev, id: 'd2' }, false, false],
    ['an administrator, by an administrator', admin, { ...admin, id: 'a2' }, false, false],
    ['an administrator, by a developer', dev, admin, true, false],
    ['an ordinary user', admin, member, true, true],
  ])('delete and enable buttons on %s', (_name, me, target, deletable, toggles) => {
    expect(mayDelete(me, target, supers)).toBe(deletable);
    expect(mayToggleStatus(me, target, supers)).toBe(toggles);
  });
});
