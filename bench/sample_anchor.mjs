// The anchor of the start-to-result benchmark (bench/sample_run.cpp), for Node.js 20: what
// the sample run needs at the least, written as a plain script. It reads the same command
// line (-host, -user, -app, -in, -out; the password from VELMORAN_PASSWORD), reads the
// arguments file, makes one verified TLS request to the local server (the benchmark's own
// test server, trusted through VELMORAN_CA_FILE: the connection handshake, then a "/login"
// request and its answer) and writes the same result file as Demo.Hello does.
import { readFileSync, writeFileSync } from 'node:fs';
import { connect } from 'node:tls';

const options = {};
for (let i = 2; i + 1 < process.argv.length; i += 2) options[process.argv[i]] = process.argv[i + 1];
const [host, port] = options['-host'].split(':');
const args = JSON.parse(readFileSync(options['-in'], 'utf8'));

// A frame: a 4-byte big-endian length and the JSON text.
function frame(text) {
  const body = Buffer.from(text, 'utf8');
  const head = Buffer.alloc(4);
  head.writeUInt32BE(body.length);
  return Buffer.concat([head, body]);
}

function request() {
  return new Promise((resolve, reject) => {
    const socket = connect({ host, port: Number(port), ca: readFileSync(process.env.VELMORAN_CA_FILE) });
    let received = Buffer.alloc(0);
    let handshake = null;
    socket.on('secureConnect', () => {
      socket.write(Buffer.concat([Buffer.from('VELmORAn'),
                                  Buffer.from('{"clientConnectionID":0,"serverConnectionID":0,"reason":"connect"}')]));
    });
    socket.on('data', (chunk) => {
      received = Buffer.concat([received, chunk]);
      if (handshake === null) {
        const end = received.indexOf('}');
        if (end < 0) return;
        handshake = JSON.parse(received.subarray(0, end + 1).toString('utf8'));
        received = received.subarray(end + 1);
        socket.write(frame(JSON.stringify({
          request: '/login', tid: 0, cid: handshake.clientConnectionID, sid: handshake.serverConnectionID,
          params: [{ name: 'NAME', value: options['-user'] }, { name: 'PASSWORD', value: process.env.VELMORAN_PASSWORD }],
        })));
      }
      if (received.length >= 4 && received.length >= 4 + received.readUInt32BE(0)) {
        const answer = JSON.parse(received.subarray(4, 4 + received.readUInt32BE(0)).toString('utf8'));
        socket.end();
        resolve(answer);
      }
    });
    socket.on('error', reject);
  });
}

await request();
const values = args.values ?? [];
const result = { app: options['-app'], count: args.count, sum: values.reduce((a, b) => a + b, 0) };
writeFileSync(options['-out'], '\uFEFF' + JSON.stringify(result));
