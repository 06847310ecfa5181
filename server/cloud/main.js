// Cloud code of the user cloud: the functions the application calls by name, and the rules that
// keep every user's records to that user. The caller is always request.user (its session); an
// identifier or class name sent by the client is checked, never trusted.
'use strict';
const { USER_CLASSES, PUBLIC_READ_CLASSES, OWNER_ONLY_FIELDS, declaredFields } = require('./classes');
const { skylistText } = require('./skylist');
const { noteStatusSaved, writeStatistics, startStatisticsWriter } = require('./statistics');
const { checkRecord, recordBytes, checkObservedObject } = require('./limits');
const usage = require('./usage');
const { checkSubscription, subscriptionMade } = require('./subscriptions');

const userClasses = new Set(USER_CLASSES);
const forbidden = text => new Parse.Error(Parse.Error.OPERATION_FORBIDDEN, text);

function requireUser(request) {
  if (!request.user) throw new Parse.Error(Parse.Error.SESSION_MISSING, 'This function needs a signed-in user.');
  return request.user;
}

// Keys a save may carry besides the declared fields.
const BUILT_IN_KEYS = new Set(['objectId', 'createdAt', 'updatedAt', 'ACL']);

// Refuses a save that carries a field its class does not declare, naming the field.
function checkFields(className, object) {
  const fields = declaredFields(className);
  for (const key of object.dirtyKeys()) {
    if (BUILT_IN_KEYS.has(key) || Object.prototype.hasOwnProperty.call(fields, key)) continue;
    throw new Parse.Error(Parse.Error.INVALID_KEY_NAME, `${className} has no field "${key}".`);
  }
}

function checkClassName(className) {
  if (typeof className !== 'string' || !userClasses.has(className)) {
    throw new Parse.Error(Parse.Error.INVALID_CLASS_NAME, 'Not a record class of the user cloud.');
  }
  return className;
}

// Owner-only records: the owner is the caller, and the access list is the owner's (plus public
// read where the class is shared by design), whatever the client sent.
for (const className of USER_CLASSES) {
  Parse.Cloud.beforeSave(className, async request => {
    if (request.master) return;
    const user = requireUser(request);
    checkFields(className, request.object);
    if (className === 'ObservingStatus') checkObservedObject(request.object.get('observedSkyObject'));
    const original = request.original;
    if (original) {
      const owner = original.get('user');
      if (owner && owner.id !== user.id) throw forbidden('The record belongs to another user.');
    }
    const given = request.object.get('user');
    if (given && given.id !== user.id) throw forbidden('A record can only be saved for its own user.');
    request.object.set('user', user);
    // Readable by others only while shared and not deleted; live-query subscribers follow the
    // same access list, so they stop hearing of a status once it is no longer shared.
    const acl = new Parse.ACL(user);
    const shared = request.object.get('relayoing') === true && request.object.get('deleted') !== true;
    if (PUBLIC_READ_CLASSES.has(className) && shared) acl.setPublicReadAccess(true);
    request.object.setACL(acl);
    // Within the bounds of a record and of the account (cloud/limits.js).
    const bytes = checkRecord(className, request.object);
    await usage.reserve(user.id, bytes - (original ? recordBytes(original) : 0));
  });
  Parse.Cloud.beforeDelete(className, request => {
    if (request.master) return;
    const user = requireUser(request);
    const owner = request.object.get('user');
    if (owner && owner.id !== user.id) throw forbidden('The record belongs to another user.');
  });
}

// A device's installation belongs to the user who registered it: only that user changes it (one
// made before installations had owners, only the server).
Parse.Cloud.beforeSave(Parse.Installation, request => {
  if (request.master) return;
  const user = requireUser(request);
  const original = request.original;
  if (original) {
    const acl = original.getACL();
    if (!acl || acl.getPublicWriteAccess() || !acl.getWriteAccess(user.id))
      throw forbidden('The installation belongs to another user.');
  }
  request.object.setACL(new Parse.ACL(user));
});

// Records that others may read carry fields for their owner alone: those are taken out of every
// read (and live-query event) of anyone but the owner.
function hideOwnerFields(object, user) {
  if (!object) return;
  const owner = object.get('user');
  if (user && owner && owner.id === user.id) return;
  for (const field of OWNER_ONLY_FIELDS) object.unset(field);
}
// The fields of the owner alone are no condition or order of anyone else's query either: only a
// query limited to the caller's own records ("user" equal to the caller) names them.
function namesOwnerField(where) {
  const stack = [where];
  while (stack.length) {
    const node = stack.pop();
    if (!node || typeof node !== 'object') continue;
    for (const [key, value] of Object.entries(node)) {
      if (OWNER_ONLY_FIELDS.includes(key.split('.')[0])) return true;
      if (value && typeof value === 'object') stack.push(value);
    }
  }
  return false;
}
function limitedToCaller(where, user) {
  const condition = where.user;
  const pointer = condition && typeof condition === 'object' && '$eq' in condition ? condition.$eq : condition;
  return Boolean(user && pointer && pointer.__type === 'Pointer' && pointer.objectId === user.id);
}
function checkOwnerConditions(request) {
  if (request.master) return;
  const query = request.query.toJSON();
  const where = query.where || {};
  if (limitedToCaller(where, request.user)) return;
  const order = typeof query.order === 'string' ? query.order.split(',') : [];
  if (namesOwnerField(where) || order.some(key => OWNER_ONLY_FIELDS.includes(key.replace(/^-/, '').split('.')[0])))
    throw forbidden(`Only the owner's own query names ${OWNER_ONLY_FIELDS.map(f => `"${f}"`).join(' or ')}.`);
}

// The number of users who follow each shared status, counted from the follower records when it is
// read; a status not shared has none.
async function fillFollowerCounts(objects) {
  await Promise.all(
    objects.map(async object => {
      const shared = object.get('relayoing') === true && object.get('deleted') !== true;
      const count = shared
        ? await new Parse.Query('ObservingStatusFollower').equalTo('status', object).count({ useMasterKey: true })
        : 0;
      object.set('followerCount', count);
    })
  );
}

for (const className of PUBLIC_READ_CLASSES) {
  Parse.Cloud.beforeFind(className, checkOwnerConditions);
  Parse.Cloud.afterFind(className, async request => {
    if (request.master) return request.objects;
    for (const object of request.objects) hideOwnerFields(object, request.user);
    await fillFollowerCounts(request.objects);
    return request.objects;
  });
  Parse.Cloud.beforeSubscribe(className, checkSubscription);
  Parse.Cloud.afterLiveQueryEvent(className, request => {
    hideOwnerFields(request.object, request.user);
    hideOwnerFields(request.original, request.user);
  });
}

Parse.Cloud.beforeSubscribe('ObservingStatusStatistics', checkSubscription);
Parse.Cloud.onLiveQueryEvent(({ event, sessionToken }) => {
  if (event === 'subscribe' && sessionToken) subscriptionMade(sessionToken);
});

// The observers' statistics: each save of a status marks its target as seen by its user; the
// first process of the server writes the statistics record at its interval (server.env's
// ZN_CLOUD_STATISTICS_INTERVAL, seconds; 0: never), and the master key may ask for a write now.
Parse.Cloud.afterSave('ObservingStatus', async request => {
  try {
    await noteStatusSaved(request.object);
  } catch (err) {
    console.error(`observing status not counted: ${err.message}`);
  }
});
Parse.Cloud.define('writeObservingStatusStatistics', async request => {
  if (!request.master) throw forbidden('Only the server writes the statistics.');
  const record = await writeStatistics();
  return record.id;
});
if (!process.env.ZENITHARA_CLOUD_SERVER_PORT) startStatisticsWriter(Number(process.env.ZN_CLOUD_STATISTICS_INTERVAL || 60));

// Reachability: any answer with a 2xx status.
Parse.Cloud.define('Status', () => ({ status: 'ok', time: new Date().toISOString() }));

// "yyyy-MM-dd'T'HH:mm:ss.SSSZ" (offset as +hhmm) or an ISO text; null for an empty text.
function parseSince(text) {
  if (text === '' || text === null || text === undefined) return null;
  if (typeof text !== 'string') throw new Parse.Error(Parse.Error.INVALID_JSON, 'A time must be a text.');
  const iso = text.replace(/([+-]\d\d)(\d\d)$/, '$1:$2');
  const date = new Date(iso);
  if (Number.isNaN(date.getTime())) throw new Parse.Error(Parse.Error.INVALID_JSON, `Not a time: ${text}`);
  return date;
}

// True when the caller has a record of one of the named classes changed after the given time.
Parse.Cloud.define('hasChangesSinceUpdatedAt', async request => {
  const user = requireUser(request);
  const sessionToken = user.getSessionToken();
  for (const [className, since] of Object.entries(request.params || {})) {
    checkClassName(className);
    const query = new Parse.Query(className).equalTo('user', user);
    const date = parseSince(since);
    if (date) query.greaterThan('updatedAt', date);
    if (await query.first({ sessionToken })) return true;
  }
  return false;
});

Parse.Cloud.define('ResendVerifyEmail', async request => {
  const user = requireUser(request);
  const email = request.params.email;
  if (!email || email !== user.get('email')) throw forbidden('Not the e-mail of the signed-in user.');
  await Parse.User.requestEmailVerification(email, { useMasterKey: true });
  return true;
});

async function destroyAllOf(className, user) {
  for (;;) {
    const page = await new Parse.Query(className).equalTo('user', user).limit(500).find({ useMasterKey: true });
    if (page.length === 0) return;
    await Parse.Object.destroyAll(page, { useMasterKey: true });
  }
}

// Deletes the caller's account and every record it owns. The identifier (and e-mail) sent must
// be the caller's own.
Parse.Cloud.define('deleteUserAndAssociatedData', async request => {
  const user = requireUser(request);
  const { userId, email } = request.params;
  if (userId !== user.id) throw forbidden('An account can only delete itself.');
  if (email && email !== user.get('email')) throw forbidden('Not the e-mail of the signed-in user.');
  for (const className of USER_CLASSES) await destroyAllOf(className, user);
  const follows = await new Parse.Query('ObservingStatusFollower').equalTo('follower', user).find({ useMasterKey: true });
  await Parse.Object.destroyAll(follows, { useMasterKey: true });
  const seen = await new Parse.Query('ObservingStatusTargetSeen').equalTo('userId', user.id).limit(1000).find({ useMasterKey: true });
  await Parse.Object.destroyAll(seen, { useMasterKey: true });
  const sessions = await new Parse.Query(Parse.Session).equalTo('user', user).find({ useMasterKey: true });
  await Parse.Object.destroyAll(sessions, { useMasterKey: true });
  await user.destroy({ useMasterKey: true });
  usage.forget(user.id);
  return true;
});

// A public, read-only copy of one of the caller's records, for a share link.
Parse.Cloud.define('Share', async request => {
  const user = requireUser(request);
  const className = checkClassName(request.params.className);
  const objectId = request.params.objectId;
  if (typeof objectId !== 'string' || objectId === '') throw new Parse.Error(Parse.Error.MISSING_OBJECT_ID, 'No record named.');
  const record = await new Parse.Query(className).get(objectId, { sessionToken: user.getSessionToken() });
  const owner = record.get('user');
  if (!owner || owner.id !== user.id || record.get('deleted')) throw new Parse.Error(Parse.Error.OBJECT_NOT_FOUND, 'Object not found.');
  const data = record.toJSON();
  for (const key of ['objectId', 'createdAt', 'updatedAt', 'ACL', 'user', 'deleted']) delete data[key];
  const copy = new Parse.Object('SharedRecord');
  copy.set({ sharedClassName: className, data, sharedBy: user });
  const acl = new Parse.ACL();
  acl.setPublicReadAccess(true);
  copy.setACL(acl);
  await copy.save(null, { useMasterKey: true });
  return [copy];
});

async function sharedStatus(id) {
  if (typeof id !== 'string' || id === '') throw new Parse.Error(Parse.Error.MISSING_OBJECT_ID, 'No observing status named.');
  const status = await new Parse.Query('ObservingStatus').get(id, { useMasterKey: true });
  return status;
}

// Starts following a shared observing status: the caller is counted once among its followers (one
// follower record per status and user, a unique key of the database). The status itself is not
// saved: its owner's saves alone say when it was last observed.
Parse.Cloud.define('beginFollowingObservingStatus', async request => {
  const user = requireUser(request);
  const status = await sharedStatus(request.params.observingStatusID);
  // A status that is not shared answers that alone (the caller tells the user so); nothing else of
  // it is readable by others.
  if (!status.get('relayoing') || status.get('deleted'))
    return { __type: 'Object', className: 'ObservingStatus', objectId: status.id, relayoing: false };
  const existing = await new Parse.Query('ObservingStatusFollower')
    .equalTo('status', status)
    .equalTo('follower', user)
    .first({ useMasterKey: true });
  if (!existing) {
    const follow = new Parse.Object('ObservingStatusFollower');
    follow.set({ status, follower: user });
    follow.setACL(new Parse.ACL());
    try {
      await follow.save(null, { useMasterKey: true });
    } catch (err) {
      // Another call of the same user made it meanwhile.
      if (err.code !== Parse.Error.DUPLICATE_VALUE) throw err;
    }
  }
  const result = await new Parse.Query('ObservingStatus').get(status.id, { sessionToken: user.getSessionToken() });
  return result;
});

Parse.Cloud.define('stopFollowingObservingStatus', async request => {
  const user = requireUser(request);
  const status = await sharedStatus(request.params.observingStatusID);
  const follows = await new Parse.Query('ObservingStatusFollower')
    .equalTo('status', status)
    .equalTo('follower', user)
    .find({ useMasterKey: true });
  if (follows.length > 0) await Parse.Object.destroyAll(follows, { useMasterKey: true });
  return true;
});

// The ".skylist" document of one of the caller's observing lists, with the entries of its further
// pages. Another user's list, a deleted one or one that does not exist is "not found" alike.
Parse.Cloud.define('exportObservingList', async request => {
  const user = requireUser(request);
  const listId = request.params && request.params.observingListID;
  if (typeof listId !== 'string' || listId === '') throw new Parse.Error(Parse.Error.MISSING_OBJECT_ID, 'No observing list named.');
  const sessionToken = user.getSessionToken();
  const notFound = () => new Parse.Error(Parse.Error.OBJECT_NOT_FOUND, 'Object not found.');
  let list;
  try {
    list = await new Parse.Query('ObservingList').get(listId, { sessionToken });
  } catch (error) {
    throw notFound();
  }
  const owner = list.get('user');
  if (!owner || owner.id !== user.id || list.get('deleted') === true) throw notFound();
  const pages = await new Parse.Query('ObservingListAux')
    .equalTo('observingList', list)
    .equalTo('user', user)
    .notEqualTo('deleted', true)
    .ascending('createdAt')
    .limit(1000)
    .find({ sessionToken });
  return skylistText(list.get('sortType'), [list.get('skyObjects'), ...pages.map(page => page.get('skyObjects'))]);
});
