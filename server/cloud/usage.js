// How much one account stores: the JSON text of all its records of the user classes, as
// PostgreSQL holds them. Measured with one query when a save would add to it, and kept for a few
// seconds per account, with this process's saves since added, so that an upload of many records
// asks the database once. Several server processes each count their own saves on top of the
// measure: together they may go past the bound by what they save within those seconds.
'use strict';
const { USER_CLASSES } = require('./classes');
const { ACCOUNT_BYTES, kilobytes } = require('./limits');

const FRESH_MS = 5000;
let database = null;
const measured = new Map();  // user id -> { at, bytes (a promise), added }

function setDatabase(adapter) {
  database = adapter && adapter._client;
}

async function measure(userId) {
  const parts = USER_CLASSES.map(
    (_, i) => `SELECT coalesce(sum(octet_length(row_to_json(t)::text)), 0) AS b FROM $${i + 2}:name t WHERE t."user" = $1`
  );
  const row = await database.one(`SELECT sum(b)::bigint AS bytes FROM (${parts.join(' UNION ALL ')}) s`, [userId, ...USER_CLASSES]);
  return Number(row.bytes);
}

async function storedBytes(userId) {
  let entry = measured.get(userId);
  if (!entry || Date.now() - entry.at > FRESH_MS) {
    entry = { at: Date.now(), bytes: measure(userId), added: 0 };
    measured.set(userId, entry);
  }
  try {
    return (await entry.bytes) + entry.added;
  } catch (err) {
    if (measured.get(userId) === entry) measured.delete(userId);
    throw err;
  }
}

// Refuses a save that adds `added` bytes to an account already at its bound; counts them
// otherwise.
async function reserve(userId, added) {
  if (!database || !(added > 0)) return;
  const bytes = await storedBytes(userId);
  if (bytes + added > ACCOUNT_BYTES)
    throw new Parse.Error(
      Parse.Error.OBJECT_TOO_LARGE,
      `An account may store at most ${kilobytes(ACCOUNT_BYTES)} of records; delete some to save more.`
    );
  const entry = measured.get(userId);
  if (entry) entry.added += added;
}

function forget(userId) {
  measured.delete(userId);
}

module.exports = { setDatabase, reserve, forget };
