// The live-query subscriptions the server takes: only those the application makes (one observing
// status by its identifier, the statistics without a condition), at most SUBSCRIPTIONS_PER_SESSION
// for one session on this process. Every save of a class is matched against every subscription of
// the class in the server's one process, so a condition of any other kind (a regular expression
// above all) could hold up every request.
'use strict';
const { SUBSCRIPTIONS_PER_SESSION } = require('./limits');

let liveQueryServer = null;

function setLiveQueryServer(server) {
  liveQueryServer = server;
}

// Subscriptions taken here but not yet made by the server (it checks permissions first), by
// session: the times they were taken. One the server never makes is forgotten after a while.
const PENDING_MS = 10000;
const pending = new Map();

function pendingOf(sessionToken) {
  const now = Date.now();
  const times = (pending.get(sessionToken) || []).filter(at => now - at < PENDING_MS);
  if (times.length) pending.set(sessionToken, times);
  else pending.delete(sessionToken);
  return times;
}

// The subscriptions of this process that were made, or are being made, with the session.
function subscriptionsOf(sessionToken) {
  let count = pendingOf(sessionToken).length;
  if (!liveQueryServer) return count;
  for (const client of liveQueryServer.clients.values())
    for (const info of client.subscriptionInfos.values()) if (info.sessionToken === sessionToken) ++count;
  return count;
}

// The server made a subscription: it is counted among its client's from now on.
function subscriptionMade(sessionToken) {
  const times = pendingOf(sessionToken);
  times.shift();
  if (!times.length) pending.delete(sessionToken);
}

const refused = text => new Parse.Error(Parse.Error.OPERATION_FORBIDDEN, text);

// Throws unless the subscription is one the application makes.
function checkSubscription(request) {
  if (request.master) return;
  if (!request.user || typeof request.sessionToken !== 'string' || request.sessionToken === '')
    throw refused('A live query needs the session of a signed-in user.');
  const query = request.query.toJSON();
  const where = query.where || {};
  const keys = Object.keys(where);
  const className = request.query.className;
  const allowed =
    className === 'ObservingStatus'
      ? keys.length === 1 && keys[0] === 'objectId' && typeof where.objectId === 'string'
      : keys.length === 0;
  if (!allowed)
    throw refused(
      className === 'ObservingStatus'
        ? 'A live query of observing statuses names one status by its identifier, nothing else.'
        : 'A live query of the statistics takes no condition.'
    );
  for (const key of ['keys', 'watch', 'include']) {
    if (query[key] !== undefined) throw refused(`A live query takes no "${key}".`);
  }
  if (subscriptionsOf(request.sessionToken) >= SUBSCRIPTIONS_PER_SESSION)
    throw refused(`A session may hold at most ${SUBSCRIPTIONS_PER_SESSION} live queries.`);
  const times = pendingOf(request.sessionToken);
  times.push(Date.now());
  pending.set(request.sessionToken, times);
}

module.exports = { setLiveQueryServer, checkSubscription, subscriptionMade };
