// The object server of Zenithara's user cloud: the object backend (REST interface under "/1"),
// its live-query server on the same port, and the cloud functions of cloud/main.js, over the
// PostgreSQL cluster that scripts/cloud-server runs. Configuration comes from the state folder
// named by ZENITHARA_CLOUD_STATE: server.env (ports, application identifier, client key),
// master.key and db.password (never sent to a client).
'use strict';
const fs = require('fs');
const path = require('path');
const http = require('http');
const express = require('express');
const { ParseServer } = require('parse-server');
const { USER_CLASSES, ensureSchemas, ensureCreationKeys } = require('./cloud/classes');

const state = process.env.ZENITHARA_CLOUD_STATE;
if (!state) {
  console.error('ZENITHARA_CLOUD_STATE names no state folder');
  process.exit(2);
}
const read = name => fs.readFileSync(path.join(state, name), 'utf8').trim();
const env = Object.fromEntries(
  read('server.env')
    .split('\n')
    .map(line => line.match(/^([A-Z_]+)=(.*)$/))
    .filter(Boolean)
    .map(m => [m[1], m[2]])
);
const port = Number(env.ZN_CLOUD_PORT);
const databaseURI =
  `postgres://zenithara:${encodeURIComponent(read('db.password'))}` +
  `@127.0.0.1:${env.ZN_CLOUD_DB_PORT}/zenithara`;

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
    serverURL: `http://127.0.0.1:${port}/1`,
    cloud: path.join(__dirname, 'cloud', 'main.js'),
    allowClientClassCreation: false,
    enableAnonymousUsers: true,
    enforcePrivateUsers: true,
    maxLimit: 1000,
    liveQuery: { classNames: ['ObservingStatus'] },
    protectedFieldsTriggerExempt: true,
    protectedFieldsSaveResponseExempt: false,
    allowAggregationForReadOnlyMasterKey: false,
    installation: { duplicateDeviceTokenActionEnforceAuth: true },
    logsFolder: path.join(state, 'logs'),
    logLevel: process.env.ZENITHARA_CLOUD_LOG_LEVEL || 'warn',
  });
  await server.start();
  app.use('/1', server.app);
  const httpServer = http.createServer(app);
  await new Promise(resolve => httpServer.listen(port, '127.0.0.1', resolve));
  await ParseServer.createLiveQueryServer(httpServer);
  await ensureSchemas();
  await ensureCreationKeys(server.config.databaseController.adapter);
  console.log(`object server on http://127.0.0.1:${port}/1 (${USER_CLASSES.length} record classes)`);
  const stop = () => httpServer.close(() => process.exit(0));
  process.on('SIGTERM', stop);
  process.on('SIGINT', stop);
}

main().catch(err => {
  console.error(err);
  process.exit(1);
});
