// Many live-query subscriptions of one session on one connection, for the cloud tests: sends one
// subscription per condition given (a JSON list of "where" objects), prints the process number and
// then one line per answer ("subscribed N" or "error N MESSAGE"), "done" once every subscription
// was answered, and keeps the connection until it is ended (SIGTERM).
//
//   node live-query-many.js WS_URL APP_ID CLIENT_KEY SESSION CLASS WHERE_LIST_JSON
// (NODE_PATH names the object server's node_modules, for the "ws" package.)
'use strict';
const WebSocket = require('ws');

const [url, applicationId, restAPIKey, sessionToken, className, wheres] = process.argv.slice(2);
const conditions = JSON.parse(wheres);
let left = conditions.length;
console.log(process.pid);
const socket = new WebSocket(url);
socket.on('open', () => socket.send(JSON.stringify({ op: 'connect', applicationId, restAPIKey, sessionToken })));
const answered = () => {
  if (--left === 0) console.log('done');
};
socket.on('message', data => {
  const message = JSON.parse(data);
  if (message.op === 'connected') {
    conditions.forEach((where, i) =>
      socket.send(JSON.stringify({ op: 'subscribe', requestId: i + 1, query: { className, where }, sessionToken }))
    );
  } else if (message.op === 'subscribed') {
    console.log(`subscribed ${message.requestId - 1}`);
    answered();
  } else if (message.op === 'error' && message.requestId) {
    console.log(`error ${message.requestId - 1} ${message.error}`);
    answered();
  }
});
socket.on('error', error => {
  console.error(String(error));
  process.exit(1);
});
process.on('SIGTERM', () => process.exit(0));
setTimeout(() => process.exit(0), 120000).unref();
