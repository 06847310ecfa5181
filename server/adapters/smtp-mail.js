// The object server's mail adapter: password-reset and e-mail-verification messages sent as
// plain text to an SMTP server (host, port and sender are settings; no authentication and no
// TLS, for a relay on the same machine or network). A message that the relay refuses fails the
// request that sent it.
'use strict';
const net = require('net');

// One SMTP conversation: each command waits for its reply; a reply outside 2xx/3xx ends it.
function sendMessage({ host, port, from, to, subject, text, timeoutMs = 30000 }) {
  return new Promise((resolve, reject) => {
    const socket = net.createConnection({ host, port });
    socket.setEncoding('utf8');
    socket.setTimeout(timeoutMs, () => socket.destroy(new Error('SMTP server did not answer')));
    const date = new Date().toUTCString();
    // Lines starting with a dot are doubled (the data ends with a lone dot).
    const body = text.replace(/\r?\n/g, '\r\n').replace(/^\./gm, '..');
    const data =
      `From: ${from}\r\nTo: ${to}\r\nSubject: ${subject}\r\nDate: ${date}\r\n` +
      'MIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n' +
      `${body}\r\n.`;
    const steps = ['EHLO localhost', `MAIL FROM:<${from}>`, `RCPT TO:<${to}>`, 'DATA', data, 'QUIT'];
    let buffer = '';
    let step = -1;
    socket.on('data', chunk => {
      buffer += chunk;
      // A reply is complete with a line "NNN text" (not "NNN-text").
      const lines = buffer.split('\r\n');
      const last = lines.slice(0, -1).reverse().find(line => /^\d{3}[ -]/.test(line));
      if (!last || last[3] !== ' ') return;
      buffer = '';
      const code = Number(last.slice(0, 3));
      if (code >= 400) {
        socket.destroy();
        reject(new Error(`SMTP server refused the message: ${last}`));
        return;
      }
      step += 1;
      if (step < steps.length) socket.write(`${steps[step]}\r\n`);
      else socket.end();
    });
    socket.on('error', reject);
    socket.on('close', () => (step >= steps.length - 1 ? resolve() : reject(new Error('SMTP connection closed'))));
  });
}

class SmtpMailAdapter {
  constructor({ host, port, from }) {
    this.host = host;
    this.port = Number(port);
    this.from = from;
  }

  sendMail({ to, subject, text }) {
    return sendMessage({ host: this.host, port: this.port, from: this.from, to, subject, text });
  }
}

module.exports = { SmtpMailAdapter, sendMessage };
