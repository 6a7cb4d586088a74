// An SMTP server on loopback that accepts everything and keeps what it was
// given: each mail as {from, to: [RCPT lines], data} (data with CRLF line ends).
import net from 'node:net';

export function startFakeSmtp() {
  const received = [];
  const server = net.createServer((socket) => {
    let buffer = '';
    let data = null;
    let envelope = { to: [] };
    socket.write('220 fake.test ESMTP\r\n');
    socket.on('data', (chunk) => {
      buffer += chunk.toString('latin1');
      let end;
      while ((end = buffer.indexOf('\r\n')) >= 0) {
        const line = buffer.slice(0, end);
        buffer = buffer.slice(end + 2);
        if (data !== null) {
          if (line === '.') {
            received.push({ ...envelope, data });
            data = null;
            envelope = { to: [] };
            socket.write('250 queued\r\n');
          } else data += `${line.startsWith('..') ? line.slice(1) : line}\r\n`;
          continue;
        }
        const verb = line.slice(0, 4).toUpperCase();
        if (verb === 'EHLO' || verb === 'HELO') socket.write('250-fake.test\r\n250 8BITMIME\r\n');
        else if (verb === 'MAIL') { envelope.from = line; socket.write('250 OK\r\n'); }
        else if (verb === 'RCPT') { envelope.to.push(line); socket.write('250 OK\r\n'); }
        else if (verb === 'DATA') { data = ''; socket.write('354 go on\r\n'); }
        else if (verb === 'QUIT') { socket.end('221 bye\r\n'); }
        else socket.write('250 OK\r\n');
      }
    });
    socket.on('error', () => {});
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({
    server,
    received,
    port: server.address().port,
    url: `smtp://127.0.0.1:${server.address().port}`,
    /** The first mail whose envelope names `address`, waiting for it to arrive. */
    async mailTo(address, { timeoutMs = 20000 } = {}) {
      const wanted = `RCPT TO:<${address.toLowerCase()}>`;
      for (let waited = 0; waited < timeoutMs; waited += 100) {
        const found = received.find((m) => m.to.includes(wanted));
        if (found) return found;
        await new Promise((r) => setTimeout(r, 100));
      }
      throw new Error(`no mail to ${address} arrived`);
    },
    stop: () => new Promise((r) => server.close(r)),
  })));
}
