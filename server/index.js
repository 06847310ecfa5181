// The object server of Zenithara's user cloud: the object backend (REST interface under "/1"),
// its live-query server on the same port, and the cloud functions of cloud/main.js, over the
// PostgreSQL cluster that scripts/cloud-server runs. Configuration comes from the state folder
// named by ZENITHARA_CLOUD_STATE: server.env (settings, below), master.key and db.password (never
// sent to a client). Logs go to the state folder's "logs".
//
// Settings of server.env:
//   ZN_CLOUD_PORT, ZN_CLOUD_BIND     the port and address the server listens on (default 127.0.0.1)
//   ZN_CLOUD_DB_HOST, ZN_CLOUD_DB_PORT  the PostgreSQL server (default host 127.0.0.1)
//   ZN_CLOUD_APP_ID, ZN_CLOUD_CLIENT_KEY  the application identifier and client key
//   ZN_CLOUD_REDIS_URL               optional: the Redis server through which several processes of
//                                    this server pass live-query events to each other's
//                                    subscribers (redis://host:port); without it, a subscriber
//                                    hears only of saves made through its own process
//   ZN_CLOUD_SMTP_HOST, ZN_CLOUD_SMTP_PORT, ZN_CLOUD_MAIL_FROM  optional: the SMTP relay that
//                                    password-reset and verification mails go through, and
//                                    their sender; without them no mail is sent
//   ZN_CLOUD_PUBLIC_URL              optional: the address that links in those mails point at
//                                    (default: the server's own)
//   ZN_CLOUD_STATISTICS_INTERVAL     seconds between writes of the observers' statistics
//                                    (default 60; 0: written only when the master key asks)
// ZENITHARA_CLOUD_SERVER_PORT, in the environment, gives a further process of the same server
// (same database and settings) a port of its own.
'use strict';
const fs = require('fs');
const path = require('path');
const http = require('http');

const state = process.env.ZENITHARA_CLOUD_STATE;
if (!state) {
  console.error('ZENITHARA_CLOUD_STATE names no state folder');
  process.exit(2);
}
// parse-server makes its default logger when it is loaded: its files go to the state folder, never
// into the folder the server was started from.
const logsFolder = path.join(state, 'logs');
process.env.PARSE_SERVER_LOGS_FOLDER = logsFolder;

const express = require('express');
const { ParseServer } = require('parse-server');
const { USER_CLASSES, ensureSchemas, ensureCreationKeys, ensurePullIndexes } = require('./cloud/classes');
const { SmtpMailAdapter } = require('./adapters/smtp-mail');
const { RedactingLoggerAdapter } = require('./adapters/redacting-logger');
const { checkRequests } = require('./cloud/limits');
const usage = require('./cloud/usage');
const { setLiveQueryServer } = require('./cloud/subscriptions');

const read = name => fs.readFileSync(path.join(state, name), 'utf8').trim();
const env = Object.fromEntries(
  read('server.env')
    .split('\n')
    .map(line => line.match(/^([A-Z_]+)=(.*)$/))
    .filter(Boolean)
    .map(m => [m[1], m[2]])
);
const port = Number(process.env.ZENITHARA_CLOUD_SERVER_PORT || env.ZN_CLOUD_PORT);
const bind = env.ZN_CLOUD_BIND || '127.0.0.1';
const dbHost = env.ZN_CLOUD_DB_HOST || '127.0.0.1';
const databaseURI =
  `postgres://zenithara:${encodeURIComponent(read('db.password'))}` +
  `@${dbHost.includes(':') ? `[${dbHost}]` : dbHost}:${env.ZN_CLOUD_DB_PORT}/zenithara`;
// The server calls itself (cloud code) on loopback unless it listens on one address only.
const selfHost = bind === '0.0.0.0' || bind === '::' ? '127.0.0.1' : bind;
const serverURL = `http://${selfHost.includes(':') ? `[${selfHost}]` : selfHost}:${port}/1`;
const redisURL = env.ZN_CLOUD_REDIS_URL || '';
const logLevel = process.env.ZENITHARA_CLOUD_LOG_LEVEL || 'warn';
// Read by the statistics writer of the cloud code.
if (env.ZN_CLOUD_STATISTICS_INTERVAL !== undefined) process.env.ZN_CLOUD_STATISTICS_INTERVAL = env.ZN_CLOUD_STATISTICS_INTERVAL;

// Password reset and e-mail verification, when a mail relay is set.
function mailOptions() {
  if (!env.ZN_CLOUD_SMTP_HOST) return {};
  return {
    appName: 'Zenithara',
    publicServerURL: env.ZN_CLOUD_PUBLIC_URL || serverURL,
    verifyUserEmails: true,
    emailAdapter: new SmtpMailAdapter({
      host: env.ZN_CLOUD_SMTP_HOST,
      port: env.ZN_CLOUD_SMTP_PORT || 25,
      from: env.ZN_CLOUD_MAIL_FROM || 'no-reply@localhost',
    }),
  };
}

// Sign-up (a new user, or a user taking a name and address) answers one message whether the user
// name or the e-mail address is taken, so that it does not tell which addresses have accounts; so
// does each sign-up of a batch.
const TAKEN = { code: 202, error: 'This user name or e-mail address cannot be used for this account.' };
const taken = body => (body && (body.code === 202 || body.code === 203) ? TAKEN : body);
// A log-in refused answers alike for a wrong password, an unknown user and a locked account, so
// that it does not tell which accounts exist.
const REFUSED = { code: 101, error: 'Invalid username/password.' };
function sameAnswers(req, res, next) {
  const json = res.json.bind(res);
  if ((req.method === 'POST' || req.method === 'PUT') && /^\/users(\/[^/]+)?\/?$/.test(req.path)) {
    res.json = body => json(taken(body));
  } else if (req.method === 'POST' && /^\/batch\/?$/.test(req.path)) {
    res.json = body =>
      json(Array.isArray(body) ? body.map(item => (item && item.error ? { ...item, error: taken(item.error) } : item)) : body);
  } else if (/^\/(login|verifyPassword)\/?$/.test(req.path)) {
    res.json = body => json(body && body.code === 101 ? REFUSED : body);
  }
  next();
}

async function main() {
  const app = express();
  // Clients address functions as "<base ending in /1/>/functions/Name", with two slashes after
  // "1": repeated slashes are folded before routing.
  app.use((req, _res, next) => {
    const q = req.url.indexOf('?');
    const p = q < 0 ? req.url : req.url.slice(0, q);
    if (p.includes('//')) req.url = p.replace(/\/{2,}/g, '/') + (q < 0 ? '' : req.url.slice(q));
    next();
  });
  const server = new ParseServer({
    databaseURI,
    appId: env.ZN_CLOUD_APP_ID,
    restAPIKey: env.ZN_CLOUD_CLIENT_KEY,
    masterKey: read('master.key'),
    masterKeyIps: ['127.0.0.1', '::1'],
    serverURL,
    cloud: path.join(__dirname, 'cloud', 'main.js'),
    allowClientClassCreation: false,
    enableAnonymousUsers: true,
    enforcePrivateUsers: true,
    maxLimit: 1000,
    liveQuery: { classNames: ['ObservingStatus', 'ObservingStatusStatistics'], ...(redisURL ? { redisURL } : {}) },
    protectedFieldsTriggerExempt: true,
    protectedFieldsSaveResponseExempt: false,
    allowAggregationForReadOnlyMasterKey: false,
    installation: { duplicateDeviceTokenActionEnforceAuth: true },
    logsFolder,
    logLevel,
    loggerAdapter: new RedactingLoggerAdapter({ logsFolder, logLevel }),
    // Ten wrong passwords in a row lock the account for ten minutes (a reset unlocks it).
    accountLockout: { duration: 10, threshold: 10, unlockOnPasswordReset: true },
    passwordPolicy: {
      validatorPattern: /^[\s\S]{8,}$/,
      validationError: 'A password needs at least 8 characters.',
      resetPasswordSuccessOnInvalidEmail: true,
    },
    ...mailOptions(),
  });
  await server.start();
  // Healthy once the classes, keys and indexes below are in place (a start waits for it).
  let ready = false;
  app.use('/1/health', (req, res, next) => (ready ? next() : res.status(503).json({ status: 'starting' })));
  app.use('/1', checkRequests(), sameAnswers, server.app);
  const httpServer = http.createServer(app);
  await new Promise(resolve => httpServer.listen(port, bind, resolve));
  setLiveQueryServer(await ParseServer.createLiveQueryServer(httpServer, redisURL ? { redisURL } : undefined));
  usage.setDatabase(server.config.databaseController.adapter);
  await ensureSchemas();
  await ensureCreationKeys(server.config.databaseController.adapter);
  await ensurePullIndexes(server.config.databaseController.adapter);
  ready = true;
  console.log(`object server on ${serverURL} (${USER_CLASSES.length} record classes${redisURL ? ', live queries through Redis' : ''})`);
  const stop = () => httpServer.close(() => process.exit(0));
  process.on('SIGTERM', stop);
  process.on('SIGINT', stop);
}

main().catch(err => {
  console.error(err);
  process.exit(1);
});
