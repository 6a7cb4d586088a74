// Teams, their members and invitations are written by the team's owner and
// read by the invited address; support messages carry their writer's e-mail
// and the support inbox belongs to administrators; profile status and role
// change only by those entitled, on other users' profiles; the lists a
// profile derives from grants are kept by the server.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { serviceClient, signedInUser, uid } from './support/backend.mjs';

const service = serviceClient();

async function must(promise, what) {
  const { data, error } = await promise;
  if (error) throw new Error(`${what}: ${error.message}`);
  return data;
}
const stored = async (table, id) => (await service.from(table).select('*').eq('id', id).maybeSingle()).data;
const setRole = (user, role) => must(service.from('profiles').update({ role }).eq('id', user.id), `role ${role}`);

test('teams and memberships: the owner writes them, a member reads and leaves their own, strangers reach nothing', async () => {
  const [owner, member, stranger] = await Promise.all(['team-owner', 'team-member', 'team-stranger'].map((t) => signedInUser(t)));
  const teamId = uid('team');
  const forged = await stranger.client.from('teams').insert({ id: uid('team'), name: 'Forged', owner_user_id: owner.id });
  assert.ok(forged.error, 'a team is created only for oneself');
  await must(owner.client.from('teams').insert({ id: teamId, name: 'Owner Team', owner_user_id: owner.id, owner_email: owner.email }), 'team');

  const strangerJoin = await stranger.client.from('team_members').insert({ id: uid('tm'), team_id: teamId, user_id: stranger.id, member_role: 'admin' });
  assert.ok(strangerJoin.error, 'nobody adds themselves to a team');
  const membershipId = uid('tm');
  await must(owner.client.from('team_members').insert({ id: membershipId, team_id: teamId, user_id: member.id, user_email: member.email, member_role: 'viewer' }), 'member');

  const reads = [
    [owner, 'teams', teamId, true], [stranger, 'teams', teamId, false], [member, 'teams', teamId, false],
    [owner, 'team_members', membershipId, true], [member, 'team_members', membershipId, true], [stranger, 'team_members', membershipId, false],
  ];
  for (const [user, table, id, visible] of reads) {
    const { data } = await user.client.from(table).select('id').eq('id', id);
    assert.equal(data.length, visible ? 1 : 0, `${user.email} reads ${table}`);
  }
  for (const user of [member, stranger]) {
    await user.client.from('team_members').update({ member_role: 'admin' }).eq('id', membershipId);
    await user.client.from('teams').update({ name: 'Taken over' }).eq('id', teamId);
  }
  assert.equal((await stored('team_members', membershipId)).member_role, 'viewer');
  assert.equal((await stored('teams', teamId)).name, 'Owner Team');
  await stranger.client.from('team_members').delete().eq('id', membershipId);
  assert.ok(await stored('team_members', membershipId), 'a stranger removes no membership');
  await member.client.from('team_members').delete().eq('id', membershipId);
  assert.equal(await stored('team_members', membershipId), null, 'a member leaves');
});

test('invitations: written by the team owner for an artist they manage, read by the invited address in any case', async () => {
  const [owner, otherOwner, invitee, stranger] = await Promise.all(['invw-owner', 'invw-other', 'invw-to', 'invw-stranger'].map((t) => signedInUser(t)));
  const teamId = uid('team');
  await must(service.from('teams').insert({ id: teamId, name: 'Inviting Team', owner_user_id: owner.id }), 'team');
  const mine = { id: uid('artist'), name: `Mine ${randomUUID()}`, owner_email: owner.email };
  const theirs = { id: uid('artist'), name: `Theirs ${randomUUID()}`, owner_email: otherOwner.email };
  await must(service.from('artists').insert([mine, theirs]), 'artists');

  const invitation = (artist, extra = {}) => ({
    id: uid('inv'), team_id: teamId, invited_email: ` ${invitee.email.toUpperCase()} `, invited_role: 'editor',
    token: randomUUID().replaceAll('-', ''), status: 'pending', artist_id: artist.id, artist_name: artist.name, ...extra,
  });
  const refused = [
    ['someone else\'s artist', owner, invitation(theirs)],
    ['someone else\'s artist by name', owner, invitation(mine, { artist_name: theirs.name })],
    ['a team they do not own', otherOwner, invitation(theirs)],
  ];
  for (const [what, user, row] of refused) {
    assert.ok((await user.client.from('invitations').insert(row)).error, what);
  }
  const row = invitation(mine, { invited_by_name: 'Olive Owner' });
  await must(owner.client.from('invitations').insert(row), 'invitation');
  // The invited address has a profile: the server tells that user (a client writes no one else's notifications).
  const told = await service.from('notifications').select('title,message,link').eq('user_id', invitee.id);
  assert.deepEqual(told.data, [{ title: 'Artist Access Invitation', message: `Olive Owner has invited you to access ${mine.name} as editor`, link: '/invites' }]);
  assert.ok((await owner.client.from('notifications').insert({ id: uid('n'), user_id: invitee.id, title: 'x', message: 'y', link: '/' })).error,
    'nor may the inviter write it');

  const reads = [[owner, true], [invitee, true], [stranger, false], [otherOwner, false]];
  for (const [user, visible] of reads) {
    const { data } = await user.client.from('invitations').select('id').eq('token', row.token);
    assert.equal(data.length, visible ? 1 : 0, `${user.email} reads the invitation`);
  }
  const team = await invitee.client.from('teams').select('name').eq('id', teamId);
  assert.deepEqual(team.data, [{ name: 'Inviting Team' }], 'the invited address reads the team\'s name');
  assert.equal((await stranger.client.from('teams').select('id').eq('id', teamId)).data.length, 0);

  for (const user of [invitee, stranger]) {
    await user.client.from('invitations').update({ status: 'accepted', invited_role: 'editor' }).eq('id', row.id);
    await user.client.from('invitations').delete().eq('id', row.id);
  }
  assert.equal((await stored('invitations', row.id)).status, 'pending', 'acceptance goes through the procedure only');
  await must(owner.client.from('invitations').delete().eq('id', row.id), 'cancel');
  assert.equal(await stored('invitations', row.id), null, 'the owner cancels');
});

test('support messages: the server names the sender; the inbox is the administrators\'; readers change the status only', async () => {
  const [writer, admin, stranger, friend] = await Promise.all(['msg-writer', 'msg-admin', 'msg-stranger', 'msg-friend'].map((t) => signedInUser(t)));
  await setRole(admin, 'admin');
  const supportId = uid('msg');
  await must(writer.client.from('messages').insert({
    id: supportId, sender_email: stranger.email, sender_name: 'W', recipient_email: 'admin', subject: 'Help', body: 'Line 1\nLine 2',
    status: 'unread', admin_reply: 'forged answer', replied_at: new Date().toISOString(),
  }), 'message');
  const saved = await stored('messages', supportId);
  assert.equal(saved.sender_email, writer.email, 'the sender is the caller');
  assert.equal(saved.admin_reply, null);
  assert.equal(saved.replied_at, null);

  const visible = async (user, id) => (await user.client.from('messages').select('id').eq('id', id)).data.length === 1;
  assert.deepEqual(await Promise.all([writer, admin, stranger].map((u) => visible(u, supportId))), [true, true, false]);
  // The writer reads the answer but leaves the inbox's status to the administrators.
  await writer.client.from('messages').update({ status: 'read' }).eq('id', supportId);
  await stranger.client.from('messages').update({ status: 'archived' }).eq('id', supportId);
  assert.equal((await stored('messages', supportId)).status, 'unread');
  await stranger.client.from('messages').delete().eq('id', supportId);
  assert.ok(await stored('messages', supportId));

  const repliedAt = new Date().toISOString();
  await must(admin.client.from('messages').update({ admin_reply: 'Answered', replied_at: repliedAt, status: 'read' }).eq('id', supportId), 'reply');
  const answered = await stored('messages', supportId);
  assert.equal(answered.admin_reply, 'Answered');
  assert.equal(answered.status, 'read');
  assert.ok((await admin.client.from('messages').update({ body: 'rewritten' }).eq('id', supportId)).error, 'nobody rewrites a message');
  assert.equal((await writer.client.from('messages').select('admin_reply').eq('id', supportId)).data[0].admin_reply, 'Answered');

  // A notice to another user: its recipient (address in any case) reads it and marks it read, nothing more.
  const noticeId = uid('msg');
  await must(writer.client.from('messages').insert({ id: noticeId, recipient_email: ` ${friend.email.toUpperCase()} `, subject: 'New artist access', body: 'b', status: 'unread' }), 'notice');
  assert.deepEqual(await Promise.all([friend, admin, stranger].map((u) => visible(u, noticeId))), [true, false, false]);
  assert.ok((await friend.client.from('messages').update({ admin_reply: 'x' }).eq('id', noticeId)).error);
  await must(friend.client.from('messages').update({ status: 'read' }).eq('id', noticeId), 'mark read');
  assert.equal((await stored('messages', noticeId)).status, 'read');
});

test('profile status and role: who may change them, on whose profile', async () => {
  const [user, other, admin, developer, superAdmin] = await Promise.all(
    ['prof-user', 'prof-other', 'prof-admin', 'prof-dev', 'prof-super'].map((t) => signedInUser(t)));
  await Promise.all([setRole(admin, 'admin'), setRole(developer, 'developer'),
    must(service.from('user_roles').insert({ id: uid('role'), email: superAdmin.email, role: 'super_admin' }), 'super')]);
  const cases = [
    // [who, whose profile, change, allowed]
    [user, user, { status: 'disabled' }, false],
    [user, other, { status: 'disabled' }, false],
    [admin, admin, { status: 'disabled' }, false],
    [admin, other, { status: 'disabled' }, true],
    [developer, other, { status: 'active' }, true],
    [admin, other, { full_name: 'Renamed by admin' }, false],
    [admin, other, { role: 'admin' }, false],
    [user, user, { role: 'admin' }, false],
    [developer, developer, { role: 'admin' }, false],
    [developer, other, { role: 'admin' }, true],
    [superAdmin, other, { role: 'developer' }, true],
    [superAdmin, other, { role: 'user' }, true],
    [user, user, { full_name: 'Own Name' }, true],
  ];
  for (const [who, whose, change, allowed] of cases) {
    const before = await stored('profiles', whose.id);
    const { error } = await who.client.from('profiles').update(change).eq('id', whose.id);
    const after = await stored('profiles', whose.id);
    const [[field, value]] = Object.entries(change);
    const took = after[field] === value && before[field] !== value;
    assert.equal(took, allowed, `${who.email} sets ${field}=${value} on ${whose.email}: ${error?.message ?? 'no error'}`);
  }
});

test('the lists a profile derives from grants are kept by the server, also when a grant goes', async () => {
  const [owner, grantee] = await Promise.all(['lists-owner', 'lists-grantee'].map((t) => signedInUser(t)));
  const artists = [0, 1].map(() => ({ id: uid('artist'), name: `Lists ${randomUUID()}`, owner_email: owner.email }));
  await must(service.from('artists').insert(artists), 'artists');
  const tours = [
    { id: uid('tour'), name: 'A1', artist_id: artists[0].id, artist_name: artists[0].name },
    { id: uid('tour'), name: 'B1', artist_name: ` ${artists[1].name.toUpperCase()} ` },
  ];
  await must(service.from('tours').insert(tours), 'tours');
  const grant = (artist, level) => ({ id: uid('g'), artist_id: artist.id, artist_name: artist.name, user_email: grantee.email.toUpperCase(),
    permission_level: level, allowed_modules: ['budgeting'], assigned_by_email: owner.email });
  const grants = [grant(artists[0], 'viewer'), grant(artists[1], 'editor')];
  await must(owner.client.from('artist_permissions').insert(grants), 'grants');

  const lists = async () => {
    const p = await stored('profiles', grantee.id);
    return { names: [...p.assigned_artist_names].sort(), accessible: [...p.accessible_tour_ids].sort(), editable: p.editable_tour_ids };
  };
  assert.deepEqual(await lists(), {
    names: artists.map((a) => a.name).sort(), accessible: tours.map((t) => t.id).sort(), editable: [tours[1].id],
  });
  // The user's own writes leave them alone.
  await must(grantee.client.from('profiles').update({ editable_tour_ids: ['forged'], full_name: 'Grantee' }).eq('id', grantee.id), 'own edit');
  assert.deepEqual((await lists()).editable, [tours[1].id]);

  await must(owner.client.from('artist_permissions').delete().eq('id', grants[1].id), 'remove');
  assert.deepEqual(await lists(), { names: [artists[0].name], accessible: [tours[0].id], editable: [] });
});
