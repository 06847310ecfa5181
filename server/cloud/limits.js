// What the object server stores for a user, and how much: every bound that a save, a request or
// a live query meets, in one place (README.md, "Bounds", says the same for administrators).
//
// The application's client reads replies nested at most 200 levels deep and at most 32 MB large.
// The bounds keep every stored record, and every page of 500 records the client asks for, within
// that: a record nests at most RECORD_NESTING levels, is at most its class's size, and an account
// holds at most ACCOUNT_BYTES in all.
'use strict';

// Levels of objects and lists of one record, the record itself the first.
const RECORD_NESTING = 64;
// Levels of a whole request body or query condition (a batch wraps its records in three more).
const REQUEST_NESTING = 100;

const KB = 1024;
const MB = 1024 * KB;
// The largest record of each class, as the JSON text of its fields (identifier, times and access
// list included). The largest records the application writes: a page of an observing list (400
// entries of under a kilobyte each), a settings document, a sky event with its picture, an image's
// thumbnail with its metadata; the others are a few hundred bytes.
const DEFAULT_RECORD_BYTES = 64 * KB;
const RECORD_BYTES = {
  ObservingList: MB,
  ObservingListAux: MB,
  ImagingSchedule: MB,
  SavedSkyEvent: MB,
  UserSavedSettingsListEntry: MB,
  SavedSettings: MB,
  SkyObjectImage: 256 * KB,
  ObservingStatus: 16 * KB,
};
// All records of one account together, measured the same way: one page of them (500) stays below
// the 32 MB that the client reads of one reply.
const ACCOUNT_BYTES = 25 * MB;

// The observed object of a status: a flat dictionary of texts and numbers.
const TARGET_MEMBERS = 32;
const TARGET_TEXT = 1024;
const TARGET_BYTES = 4 * KB;
// Its type, catalogue number and name, as the statistics keep them.
const TARGET_NAME = 128;

// Live queries: subscriptions one session may hold on one server process.
const SUBSCRIPTIONS_PER_SESSION = 10;

const invalid = text => new Parse.Error(Parse.Error.INVALID_JSON, text);
const tooLarge = text => new Parse.Error(Parse.Error.OBJECT_TOO_LARGE, text);

function recordLimit(className) {
  return RECORD_BYTES[className] || DEFAULT_RECORD_BYTES;
}

function kilobytes(bytes) {
  return bytes >= MB ? `${bytes / MB} MB` : `${bytes / KB} KB`;
}

// The nesting of a JSON value (0 for a text or number, 1 for an empty object), without recursion.
function nestingOf(value, stopAbove = Infinity) {
  let deepest = 0;
  const stack = [[value, 1]];
  while (stack.length) {
    const [node, level] = stack.pop();
    if (node === null || typeof node !== 'object') continue;
    if (level > deepest) deepest = level;
    if (deepest > stopAbove) return deepest;
    for (const inner of Array.isArray(node) ? node : Object.values(node)) {
      if (inner !== null && typeof inner === 'object') stack.push([inner, level + 1]);
    }
  }
  return deepest;
}

// Why a request body or condition cannot be taken, or null: nesting beyond REQUEST_NESTING, the
// character U+0000 in a text or key (PostgreSQL stores no such text), a place off the globe.
function requestFault(value) {
  const stack = [[value, 1]];
  while (stack.length) {
    const [node, level] = stack.pop();
    if (typeof node === 'string') {
      if (node.includes('\u0000')) return 'A text may not hold the character U+0000.';
      continue;
    }
    if (node === null || typeof node !== 'object') continue;
    if (level > REQUEST_NESTING) return `A request may nest at most ${REQUEST_NESTING} levels of objects and lists.`;
    if (!Array.isArray(node)) {
      if (node.__type === 'GeoPoint') {
        const { latitude, longitude } = node;
        if (!(typeof latitude === 'number' && latitude >= -90 && latitude <= 90) ||
            !(typeof longitude === 'number' && longitude >= -180 && longitude <= 180))
          return 'A place needs a latitude from -90 to 90 and a longitude from -180 to 180.';
      }
      for (const key of Object.keys(node)) {
        if (key.includes('\u0000')) return 'A text may not hold the character U+0000.';
      }
    }
    for (const inner of Array.isArray(node) ? node : Object.values(node)) stack.push([inner, level + 1]);
  }
  return null;
}

// Express middleware before the object server: a JSON body (and a "where" condition of the query
// text) that the server could not store or match is refused with 400 and a message, before the
// server's own code meets it. File uploads and form posts pass untouched.
function checkRequests() {
  const express = require('express');
  const json = express.json({
    type: req => !req.is('multipart/form-data') && !req.is('application/x-www-form-urlencoded'),
    limit: '20mb',
  });
  const refuse = (res, text) => res.status(400).json({ code: Parse.Error.INVALID_JSON, error: text });
  return (req, res, next) => {
    if (req.path.startsWith('/files')) return next();
    json(req, res, err => {
      if (err) return next(err);
      let fault = requestFault(req.body);
      for (const where of [req.query && req.query.where, req.body && req.body.where]) {
        if (fault || typeof where !== 'string') continue;
        let condition;
        try {
          condition = JSON.parse(where);
        } catch (e) {
          continue;  // the server answers a condition that is no JSON itself
        }
        fault = requestFault(condition);
      }
      return fault ? refuse(res, fault) : next();
    });
  };
}

// The JSON text length of a record as the server hands it out.
function recordBytes(object) {
  return Buffer.byteLength(JSON.stringify(object.toJSON()));
}

// Refuses a save of a record that the client could not read or that is larger than its class
// allows. Answers the record's size.
function checkRecord(className, object) {
  const data = object.toJSON();
  if (nestingOf(data, RECORD_NESTING) > RECORD_NESTING)
    throw invalid(`A record may nest at most ${RECORD_NESTING} levels of objects and lists.`);
  const bytes = Buffer.byteLength(JSON.stringify(data));
  const limit = recordLimit(className);
  if (bytes > limit) throw tooLarge(`A record of ${className} may hold at most ${kilobytes(limit)}.`);
  return bytes;
}

// The observed object as the statistics keep it: type, catalogue number and name (texts of at
// most TARGET_NAME characters) and the catalogue place the chart finds it by (whole numbers), or
// null when it names no object.
function statisticsTarget(target) {
  if (!target || typeof target !== 'object' || Array.isArray(target)) return null;
  const small = {};
  for (const key of ['type', 'catnum', 'name']) {
    const value = target[key];
    if (typeof value === 'number' && Number.isFinite(value)) small[key] = value;
    else if (typeof value === 'string' && value.length <= TARGET_NAME) small[key] = value;
  }
  if (small.type === undefined && small.catnum === undefined && small.name === undefined) return null;
  const place = ['file', 'region', 'index'].map(key => target[key]);
  if (place.every(v => (typeof v === 'string' && /^\d{1,10}$/.test(v)) || (Number.isInteger(v) && v >= 0 && v < 1e10)))
    ['file', 'region', 'index'].forEach((key, i) => (small[key] = place[i]));
  return small;
}

// Refuses a status whose observed object is anything but a small flat dictionary.
function checkObservedObject(target) {
  if (target === undefined || target === null) return;
  const refuse = () =>
    invalid(
      `The observed object must be a dictionary of at most ${TARGET_MEMBERS} texts and numbers ` +
        `(type, catalogue number and name of at most ${TARGET_NAME} characters).`
    );
  if (typeof target !== 'object' || Array.isArray(target)) throw refuse();
  const entries = Object.entries(target);
  if (entries.length > TARGET_MEMBERS || Buffer.byteLength(JSON.stringify(target)) > TARGET_BYTES) throw refuse();
  for (const [key, value] of entries) {
    const scalar = typeof value === 'boolean' || (typeof value === 'number' && Number.isFinite(value)) ||
      (typeof value === 'string' && value.length <= TARGET_TEXT);
    if (!scalar) throw refuse();
    if (['type', 'catnum', 'name'].includes(key) && typeof value === 'string' && value.length > TARGET_NAME) throw refuse();
  }
}

module.exports = {
  RECORD_NESTING,
  REQUEST_NESTING,
  RECORD_BYTES,
  DEFAULT_RECORD_BYTES,
  ACCOUNT_BYTES,
  SUBSCRIPTIONS_PER_SESSION,
  kilobytes,
  recordLimit,
  nestingOf,
  requestFault,
  checkRequests,
  recordBytes,
  checkRecord,
  statisticsTarget,
  checkObservedObject,
};
