// The object server's logger: parse-server's own (files in the state folder, console), with
// session tokens taken out of every line, so that verbose logging of requests and replies does
// not write credentials into the logs.
'use strict';
const { WinstonLoggerAdapter } = require('parse-server/lib/Adapters/Logger/WinstonLoggerAdapter');

const TOKEN = /r:[0-9a-fA-F]{32}/g;
const SECRET_KEYS = new Set(['sessiontoken', 'x-parse-session-token', 'x-parse-master-key', 'password']);

function redact(value) {
  if (typeof value === 'string') return value.replace(TOKEN, 'r:********');
  if (Array.isArray(value)) return value.map(redact);
  if (value instanceof Error) return value;
  if (value && typeof value === 'object') {
    const copy = {};
    for (const [key, inner] of Object.entries(value))
      copy[key] = SECRET_KEYS.has(key.toLowerCase()) ? '********' : redact(inner);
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
