// Private realtime channels and presence through the real realtime client, on
// a server with public broadcast off (the default): a private channel named
// after a tour admits only the tour's readers, and its broadcasts and
// presences reach only them; presence follows track, untrack and leaving.
import '../fakes/websocket-global.mjs';
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { anonClient, serviceClient, signedInUser, uid } from './support/backend.mjs';

const options = { timeout: 60000 };
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function waitFor(check, what, timeoutMs = 10000) {
  const start = Date.now();
  while (Date.now() - start < timeoutMs) {
    const value = check();
    if (value) return value;
    await sleep(10);
  }
  assert.fail(`timed out waiting for ${what}`);
}

// The channel's first status: 'SUBSCRIBED', or the refusal's message.
function join(channel) {
  return new Promise((resolve) => {
    channel.subscribe((status, error) => resolve(status === 'SUBSCRIBED' ? status : `${status}: ${error?.message ?? ''}`));
  });
}

async function tenant() {
  const [owner, viewer, stranger] = await Promise.all(['p-owner', 'p-viewer', 'p-stranger'].map((tag) => signedInUser(tag)));
  const artist = { id: uid(), name: `Presence ${uid()}`, owner_email: owner.email };
  const tour = { id: uid(), name: 'Presence tour', artist_id: artist.id };
  const service = serviceClient();
  for (const [table, row] of [['artists', artist], ['tours', tour],
    ['artist_members', { id: uid(), artist_id: artist.id, user_id: viewer.id, role: 'viewer' }]]) {
    assert.equal((await service.from(table).insert(row)).error, null, table);
  }
  return { owner, viewer, stranger, artist, tour };
}

const keys = (channel) => Object.keys(channel.presenceState()).sort();

test('a private channel admits only the readers of the record it names', options, async () => {
  const t = await tenant();
  const cases = [
    ['the tour\'s owner', t.owner.client, `tour-${t.tour.id}`, true],
    ['a viewer of the tour\'s artist', t.viewer.client, `advance-messages-${t.tour.id}`, true],
    ['a viewer, on the artist', t.viewer.client, `artist-${t.artist.id}`, true],
    ['a stranger', t.stranger.client, `tour-${t.tour.id}`, false],
    ['a stranger, on the artist', t.stranger.client, `artist-${t.artist.id}`, false],
    ['anonymous', anonClient(), `tour-${t.tour.id}`, false],
    ['a name without a record', t.owner.client, 'everyone', false],
    ['an id that is no record', t.owner.client, `tour-${uid()}`, false],
  ];
  for (const [who, client, name, admitted] of cases) {
    const channel = client.channel(name, { config: { private: true } });
    const status = await join(channel);
    assert.equal(status === 'SUBSCRIBED', admitted, `${who} on ${name}: ${status}`);
    await client.removeChannel(channel);
  }
  for (const user of [t.owner, t.viewer, t.stranger]) await user.client.removeAllChannels();
});

test('presence and broadcast on a private channel reach its members only', options, async () => {
  const t = await tenant();
  const name = `tour-${t.tour.id}`;
  const heard = { viewer: [], outsider: [] };
  const ownerRoom = t.owner.client.channel(name, { config: { private: true, presence: { key: 'owner' }, broadcast: { ack: true } } })
    .on('presence', { event: 'sync' }, () => {});
  const viewerRoom = t.viewer.client.channel(name, { config: { private: true, presence: { key: 'viewer' } } })
    .on('presence', { event: 'sync' }, () => {})
    .on('broadcast', { event: 'cue' }, (m) => heard.viewer.push(m.payload));
  // A public channel of the same name is another channel: nothing private reaches it.
  const outsiderRoom = t.stranger.client.channel(name, { config: { presence: { key: 'stranger' } } })
    .on('presence', { event: 'sync' }, () => heard.outsider.push('presence'))
    .on('broadcast', { event: 'cue' }, (m) => heard.outsider.push(m.payload));
  assert.equal(await join(ownerRoom), 'SUBSCRIBED');
  assert.equal(await join(viewerRoom), 'SUBSCRIBED');
  assert.equal(await join(outsiderRoom), 'SUBSCRIBED');

  assert.equal(await ownerRoom.track({ role: 'manager' }), 'ok');
  await waitFor(() => keys(viewerRoom).includes('owner'), 'the owner\'s presence at the viewer');
  assert.equal(viewerRoom.presenceState().owner[0].role, 'manager');
  assert.equal(await viewerRoom.track({ role: 'crew' }), 'ok');
  await waitFor(() => keys(ownerRoom).join() === 'owner,viewer', 'both presences at the owner');

  // Tracking again replaces the presence; untracking removes it.
  assert.equal(await ownerRoom.track({ role: 'manager', status: 'away' }), 'ok');
  await waitFor(() => viewerRoom.presenceState().owner?.length === 1 && viewerRoom.presenceState().owner[0].status === 'away', 'the owner\'s new presence');
  assert.equal(await viewerRoom.untrack(), 'ok');
  await waitFor(() => keys(ownerRoom).join() === 'owner', 'the viewer gone after untrack');

  // A late joiner receives who is here already.
  await t.viewer.client.removeChannel(viewerRoom);
  const againHeard = [];
  const again = t.viewer.client.channel(name, { config: { private: true, presence: { key: 'viewer-2' } } })
    .on('presence', { event: 'sync' }, () => {})
    .on('broadcast', { event: 'cue' }, (m) => againHeard.push(m.payload));
  assert.equal(await join(again), 'SUBSCRIBED');
  await waitFor(() => keys(again).join() === 'owner', 'the state sent on join');

  // Broadcast on the private channel reaches members, though public broadcast is off on this server.
  assert.equal(await ownerRoom.send({ type: 'broadcast', event: 'cue', payload: { n: 2 } }), 'ok');
  await waitFor(() => againHeard.find((p) => p.n === 2), 'the broadcast at the member');

  // Leaving ends the presence for the others.
  await t.owner.client.removeChannel(ownerRoom);
  await waitFor(() => keys(again).length === 0, 'the owner gone after leaving');

  // A member who loses the right hears nothing more: the channel tells them and closes.
  const ownerAgain = t.owner.client.channel(name, { config: { private: true, broadcast: { ack: true } } });
  assert.equal(await join(ownerAgain), 'SUBSCRIBED');
  assert.equal((await serviceClient().from('artist_members').delete().eq('artist_id', t.artist.id).eq('user_id', t.viewer.id)).error, null);
  assert.equal(await ownerAgain.send({ type: 'broadcast', event: 'cue', payload: { n: 3 } }), 'ok');
  await waitFor(() => again.state === 'closed' || again.state === 'errored', 'the former member\'s channel closed');
  assert.equal(againHeard.find((p) => p.n === 3), undefined, 'nothing reaches a former member');

  // The public channel of the same name heard nothing, and on this server may neither track nor broadcast.
  assert.deepEqual(heard.outsider.filter((h) => h !== 'presence'), []);
  assert.deepEqual(keys(outsiderRoom), []);
  assert.notEqual(await outsiderRoom.track({ role: 'spy' }), 'ok');
  for (const user of [t.owner, t.viewer, t.stranger]) await user.client.removeAllChannels();
});
