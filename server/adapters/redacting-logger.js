// The object server's logger: parse-server's own (files in the state folder, console), with
// credentials taken out of every line, so that verbose logging of requests and replies does not
// write them into the logs: session tokens, passwords, the data an account logs in with (an
// anonymous account's identifier is its only credential), and the tokens of password-reset and
// verification links.
'use strict';
const { WinstonLoggerAdapter } = require('parse-server/lib/Adapters/Logger/WinstonLoggerAdapter');

const TOKEN = /r:[0-9a-fA-F]{32}/g;
const LINK_TOKEN = /([?&](?:amp;)?token=)[^&\s"'\\]+/g;
// The same members written out as JSON text (a request or reply in a log line): login data ("id",
// "access_token") and tokens.
const TEXT_MEMBER =
  /("(?:id|access_token|token|new_password|_perishable_token|_email_verify_token|sessionToken|password)"\s*:\s*)"(?:[^"\\]|\\.)*"/gi;
const SECRET_KEYS = new Set([
  'sessiontoken',
  'x-parse-session-token',
  'x-parse-master-key',
  'password',
  'new_password',
  'authdata',
  'token',
  '_perishable_token',
  '_email_verify_token',
]);
// A key of the stored user that holds login data ("_auth_data_anonymous").
const AUTH_DATA_KEY = /^_auth_data_/i;

function redact(value) {
  if (typeof value === 'string')
    return value.replace(TOKEN, 'r:********').replace(LINK_TOKEN, '$1********').replace(TEXT_MEMBER, '$1"********"');
  if (Array.isArray(value)) return value.map(redact);
  if (value instanceof Error) return value;
  if (value && typeof value === 'object') {
    const copy = {};
    for (const [key, inner] of Object.entries(value))
      copy[key] = SECRET_KEYS.has(key.toLowerCase()) || AUTH_DATA_KEY.test(key) ? '********' : redact(inner);
    return copy;
  }
  return value;
}

class RedactingLoggerAdapter extends WinstonLoggerAdapter {
  log(level, ...args) {
    return super.log(level, ...args.map(arg => (typeof arg === 'function' ? redact(arg()) : redact(arg))));
  }
}

module.exports = { RedactingLoggerAdapter, redact };
