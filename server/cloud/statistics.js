// The observers' statistics: one record of "ObservingStatusStatistics", readable by everybody and
// written only here, that says how many users observe now and what they observe (now, in the last
// hour, in the last day), with the number of observers of each object. Clients follow the record
// through a live query, so each write reaches them as an update (the first as a create).
//
// Rules (README.md, "Observer statistics"):
// - A user observes now when one of the user's observing statuses has "observing" true, is not
//   deleted and was saved in the last RECENT_SECONDS; a user with several devices counts once.
// - Users whose client info says "excludeFromStatistics" are left out everywhere, also from what
//   they observed before they chose so.
// - An object is known by its type, catalogue number and name; its observers are the distinct
//   users whose status names it. The hourly and daily lists count the users whose status named
//   the object in a save during the last hour and day (one "seen" mark per user and object,
//   renewed by each save).
// - Lists are ordered by observer count, most observed first, then by the object's key; at most
//   MAX_ENTRIES entries each. An entry is the object's type, catalogue number, name and catalogue
//   place (cloud/limits.js, statisticsTarget: nothing else of what a status stored, and each value
//   short) with "observerCount", the count as decimal text.
'use strict';
const { statisticsTarget } = require('./limits');

const RECENT_SECONDS = 10 * 60;
const HOUR = 3600 * 1000;
const DAY = 24 * HOUR;
const MAX_ENTRIES = 100;
const PAGE = 1000;
const master = { useMasterKey: true };

// The key of an object as the statistics keep it, or null when it names no object.
function targetKey(target) {
  if (!target) return null;
  const part = value => (value === undefined || value === null ? '' : String(value));
  const key = `${part(target.type)}|${part(target.catnum)}|${part(target.name)}`;
  return key === '||' ? null : key;
}

async function everyRecord(query) {
  const out = [];
  query.ascending('objectId').limit(PAGE);
  for (let skip = 0; ; skip += PAGE) {
    const page = await query.skip(skip).find(master);
    out.push(...page);
    if (page.length < PAGE) return out;
  }
}

async function excludedUsers() {
  const infos = await everyRecord(new Parse.Query('UserClientInfo').equalTo('excludeFromStatistics', true));
  return new Set(infos.map(info => info.get('user') && info.get('user').id).filter(Boolean));
}

// After each save of an observing status: the user's "seen" mark of its target is renewed.
async function noteStatusSaved(status) {
  const user = status.get('user');
  const target = statisticsTarget(status.get('observedSkyObject'));
  const key = targetKey(target);
  if (!user || !key || status.get('observing') !== true || status.get('deleted') === true) return;
  let seen = await new Parse.Query('ObservingStatusTargetSeen').equalTo('userId', user.id).equalTo('key', key).first(master);
  if (!seen) {
    seen = new Parse.Object('ObservingStatusTargetSeen');
    seen.setACL(new Parse.ACL());
    seen.set({ userId: user.id, key });
  }
  seen.set({ target, seenAt: new Date() });
  await seen.save(null, master);
}

// counts: Map key -> { target, users: Set }
function listOf(counts) {
  return [...counts.entries()]
    .map(([key, { target, users }]) => ({ key, target, count: users.size }))
    .sort((a, b) => b.count - a.count || (a.key < b.key ? -1 : a.key > b.key ? 1 : 0))
    .slice(0, MAX_ENTRIES)
    .map(({ target, count }) => ({ ...target, observerCount: String(count) }));
}

function count(counts, key, target, userId) {
  if (!counts.has(key)) counts.set(key, { target, users: new Set() });
  counts.get(key).users.add(userId);
}

// The statistics as of now, from the stored statuses and marks.
async function computeStatistics(now = new Date()) {
  const excluded = await excludedUsers();
  const statuses = await everyRecord(
    new Parse.Query('ObservingStatus')
      .equalTo('observing', true)
      .notEqualTo('deleted', true)
      .greaterThanOrEqualTo('updatedAt', new Date(now.getTime() - RECENT_SECONDS * 1000))
      .select('user', 'observedSkyObject')
  );
  const observers = new Set();
  const active = new Map();
  for (const status of statuses) {
    const user = status.get('user');
    if (!user || excluded.has(user.id)) continue;
    observers.add(user.id);
    const target = statisticsTarget(status.get('observedSkyObject'));
    const key = targetKey(target);
    if (key) count(active, key, target, user.id);
  }
  const marks = await everyRecord(
    new Parse.Query('ObservingStatusTargetSeen').greaterThanOrEqualTo('seenAt', new Date(now.getTime() - DAY))
  );
  const hourly = new Map();
  const daily = new Map();
  for (const mark of marks) {
    const userId = mark.get('userId');
    if (excluded.has(userId)) continue;
    const target = statisticsTarget(mark.get('target'));
    const key = targetKey(target);
    if (!key) continue;
    count(daily, key, target, userId);
    if (mark.get('seenAt').getTime() >= now.getTime() - HOUR) count(hourly, key, target, userId);
  }
  return {
    totalActiveObservers: observers.size,
    activeObservations: listOf(active),
    hourlyObservations: listOf(hourly),
    dailyObservations: listOf(daily),
  };
}

const KEYS = ['totalActiveObservers', 'activeObservations', 'hourlyObservations', 'dailyObservations'];

// Writes the one statistics record (made on first use); an unchanged result is not written again.
// Marks older than a day are removed.
async function writeStatistics(now = new Date()) {
  const statistics = await computeStatistics(now);
  let record = await new Parse.Query('ObservingStatusStatistics').ascending('createdAt').first(master);
  if (!record) {
    record = new Parse.Object('ObservingStatusStatistics');
    const acl = new Parse.ACL();
    acl.setPublicReadAccess(true);
    record.setACL(acl);
  } else if (KEYS.every(key => JSON.stringify(record.get(key)) === JSON.stringify(statistics[key]))) {
    return record;
  }
  record.set(statistics);
  await record.save(null, master);
  const old = await everyRecord(
    new Parse.Query('ObservingStatusTargetSeen').lessThan('seenAt', new Date(now.getTime() - DAY))
  );
  if (old.length) await Parse.Object.destroyAll(old, master);
  return record;
}

// Writes every intervalSeconds (none for 0); one write at a time.
function startStatisticsWriter(intervalSeconds) {
  if (!(intervalSeconds > 0)) return null;
  let running = false;
  const timer = setInterval(async () => {
    if (running) return;
    running = true;
    try {
      await writeStatistics();
    } catch (err) {
      console.error(`statistics not written: ${err.message}`);
    } finally {
      running = false;
    }
  }, intervalSeconds * 1000);
  timer.unref();
  return timer;
}

module.exports = { noteStatusSaved, computeStatistics, writeStatistics, startStatisticsWriter, targetKey };
