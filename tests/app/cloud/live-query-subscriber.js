// A live-query subscriber for the cloud tests: connects to the object server's live-query
// endpoint with a session, subscribes to one record, prints "subscribed" and then each event it
// receives (one JSON line each), and ends after the given number of events.
//
//   node live-query-subscriber.js WS_URL APP_ID CLIENT_KEY SESSION CLASS OBJECT_ID EVENTS
// (NODE_PATH names the object server's node_modules, for the "ws" package.)
'use strict';
const WebSocket = require('ws');

const [url, applicationId, restAPIKey, sessionToken, className, objectId, count] = process.argv.slice(2);
let left = Number(count);
const socket = new WebSocket(url);
socket.on('open', () => socket.send(JSON.stringify({ op: 'connect', applicationId, restAPIKey, sessionToken })));
socket.on('message', data => {
  const message = JSON.parse(data);
  if (message.op === 'connected') {
    const query = { className, where: { objectId } };
    socket.send(JSON.stringify({ op: 'subscribe', requestId: 1, query, sessionToken }));
  } else if (message.op === 'subscribed') {
    console.log('subscribed');
  } else {
    console.log(JSON.stringify(message));
    if (message.op === 'error' || --left <= 0) process.exit(message.op === 'error' ? 1 : 0);
  }
});
socket.on('error', error => {
  console.error(String(error));
  process.exit(1);
});
