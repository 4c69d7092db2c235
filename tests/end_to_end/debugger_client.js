// velmoran.command under a real DevTools client (chrome-remote-interface), as a user meets
// it. Two runs against the test server that debugger_client_test.sh started:
//  1. -pausedebug with Demo.Hello: the program logs the client's address and waits; the
//     discovery requests it does not serve end at once; the client lists the targets,
//     attaches (with its own copy of the protocol), enables Node.js's domains, lets the
//     script run and is paused "Break on start", breaks by URL in the application's module,
//     steps into the module it imports, evaluates on that frame and resumes; the run writes
//     its result, the program closes the client with a close frame and the client exits
//     cleanly.
//  2. -debug with Demo.Ticking, which idles on a timer after a console call and an error
//     that nothing catches: the client sees both (Runtime.consoleAPICalled,
//     Runtime.exceptionThrown), pauses the idle program, ends the ticking by an evaluation
//     on the paused frame and resumes; the run writes its result.
//  3. -pausedebug with a bare websocket client that attaches as soon as the debugger
//     listens and asks the script to run at once, before the program waits for it: the
//     start pauses all the same, in the start-up script, and at the run's end the program
//     closes the session with status 1001.
//  4. The session of docs/debugging.md as written there: its command lines (the test
//     server's port and CA file and the program's path put in) and its client.js.
// Environment: VELMORAN_COMMAND, VELMORAN_HOST, VELMORAN_PASSWORD, VELMORAN_CA_FILE, WORK,
// NODE_PATH (chrome-remote-interface and ws).
'use strict';

const assert = require('assert');
const fs = require('fs');
const http = require('http');
const path = require('path');
const { spawn } = require('child_process');
const CDP = require('chrome-remote-interface');
const WebSocket = require('ws');

const port = 9222;
const work = process.env.WORK;
const stepLimitMs = 60000;  // a step that takes longer has hung
const started = [];         // the programs' runs, ended and shown when the test fails

function withLimit(promise, what) {
  let timer;
  const limit = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`timed out: ${what}`)), stepLimitMs);
  });
  return Promise.race([promise, limit]).finally(() => clearTimeout(timer));
}

// A process of its own under a HOME of its own, in that folder; its output is collected
// and searched.
function startProcess(name, file, args, moreEnv = {}) {
  const home = path.join(work, name);
  fs.mkdirSync(home, { recursive: true, mode: 0o700 });
  const env = { ...process.env, HOME: home, ...moreEnv };
  for (const [name, value] of Object.entries(env)) if (value === undefined) delete env[name];
  for (const v of ['XDG_CONFIG_HOME', 'XDG_CACHE_HOME', 'XDG_DATA_HOME', 'XDG_DOCUMENTS_DIR']) delete env[v];
  const child = spawn(file, args, { env, cwd: home, stdio: ['ignore', 'pipe', 'pipe'] });
  const run = { child, output: '', errors: '', home };
  started.push(run);
  child.stdout.on('data', (d) => { run.output += d; });
  child.stderr.on('data', (d) => { run.errors += d; });
  run.exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  return run;
}

// The program logged in as demo to the test server.
function startProgram(name, switches) {
  return startProcess(name, path.resolve(process.env.VELMORAN_COMMAND),
                      ['-host', process.env.VELMORAN_HOST, '-user', 'demo', ...switches]);
}

async function loggedAddress(run) {
  const pattern = /Debugger listening on (ws:\/\/127\.0\.0\.1:(\d+)\/([0-9a-f-]{36}))/;
  return withLimit(new Promise((resolve, reject) => {
    const look = () => {
      const found = run.output.match(pattern);
      if (found) return resolve({ url: found[1], port: Number(found[2]), id: found[3] });
      setTimeout(look, 50);
    };
    run.exited.then(() => reject(new Error(`the program ended before its debugger listened:\n${run.output}${run.errors}`)));
    look();
  }), 'the logged DevTools address');
}

// An answer without a body must still end: its length is given and the connection closes.
function getStatus(urlPath) {
  return withLimit(new Promise((resolve, reject) => {
    http.get({ host: '127.0.0.1', port, path: urlPath }, (res) => {
      res.resume();
      res.on('end', () => resolve(res.statusCode));
    }).on('error', reject);
  }), `GET ${urlPath}`);
}

function nextEvent(client, name, test = () => true) {
  return withLimit(new Promise((resolve) => {
    const listener = (params) => {
      if (!test(params)) return;
      client.removeListener(name, listener);
      resolve(params);
    };
    client.on(name, listener);
  }), name);
}

function writeArguments(name, value) {
  const file = path.join(work, `${name}.json`);
  fs.writeFileSync(file, JSON.stringify(value));
  return file;
}

async function expectResult(run, resultFile, expected) {
  const { code, signal } = await withLimit(run.exited, 'the end of the run');
  assert.strictEqual(signal, null, run.output + run.errors);
  assert.strictEqual(code, 0, run.output + run.errors);
  assert.strictEqual(run.errors, '', 'a normal run writes nothing to standard error');
  assert.strictEqual(fs.readFileSync(resultFile, 'utf8'), '\ufeff' + expected);
}

async function breakStepEvaluate() {
  const args = writeArguments('hello', { count: 2, values: [1, 2] });
  const out = path.join(work, 'hello-result.json');
  const run = startProgram('hello', ['-pausedebug', '-app', 'Demo.Hello', '-in', args, '-out', out]);
  const address = await loggedAddress(run);
  assert.strictEqual(address.port, port);

  assert.strictEqual(await getStatus('/json/protocol'), 501);
  assert.strictEqual(await getStatus('/nothing-here'), 404);
  const targets = await withLimit(CDP.List({ port }), 'the target list');
  assert.strictEqual(targets.length, 1);
  assert.strictEqual(targets[0].id, address.id);

  // The program does not serve the protocol's description (501, as the first request
  // showed): the client takes its own copy.
  const client = await withLimit(CDP({ port, target: targets[0], local: true }), 'attaching');
  const disconnected = new Promise((resolve) => client.on('disconnect', resolve));
  const { Debugger, Runtime } = client;
  assert.deepStrictEqual(await client.send('NodeRuntime.enable'), {});
  assert.deepStrictEqual(await client.send('NodeWorker.enable', { waitForDebuggerOnStart: false }), {});
  await Runtime.enable();
  await Debugger.enable();

  // Let run, the script pauses on its first statement, before any of the application runs.
  let paused = nextEvent(client, 'Debugger.paused');
  await Runtime.runIfWaitingForDebugger();
  let stop = await paused;
  assert.strictEqual(stop.reason, 'Break on start');
  // The first statement is the program's start-up script, which imports the launcher
  // (docs/debugging.md), not the application's.
  const first = stop.callFrames[0];
  assert.strictEqual(first.url, '');
  const startup = await Debugger.getScriptSource({ scriptId: first.location.scriptId });
  assert.match(startup.scriptSource, /import\("velmoran:System\.Launcher"\)/);

  const { breakpointId } = await Debugger.setBreakpointByUrl({ urlRegex: 'Demo/Hello/index\\.mjs$', lineNumber: 5 });
  paused = nextEvent(client, 'Debugger.paused');
  await Debugger.resume();
  stop = await paused;
  assert.deepStrictEqual(stop.hitBreakpoints, [breakpointId]);
  assert.strictEqual(stop.callFrames[0].location.lineNumber, 5);
  const script = await Debugger.getScriptSource({ scriptId: stop.callFrames[0].location.scriptId });
  assert.match(script.scriptSource, /export class Hello extends App/);

  paused = nextEvent(client, 'Debugger.paused');
  await Debugger.stepInto();
  stop = await paused;
  // Into the module it imports.
  assert.strictEqual(stop.callFrames[0].functionName, 'sum');
  const imported = await Debugger.getScriptSource({ scriptId: stop.callFrames[0].location.scriptId });
  assert.match(imported.scriptSource, /export function sum\(values\)/);
  const { result } = await Debugger.evaluateOnCallFrame({ callFrameId: stop.callFrames[0].callFrameId,
                                                          expression: 'values.length' });
  assert.strictEqual(result.value, 2);

  await Debugger.resume();
  await expectResult(run, out, '{"app":"Demo.Hello","count":2,"sum":3}');
  await withLimit(disconnected, 'the program closing the client');
  await client.close();
}

async function pauseWhileIdle() {
  const args = writeArguments('ticking', { uncaught: true });
  const out = path.join(work, 'ticking-result.json');
  const run = startProgram('ticking', ['-debug', '-app', 'Demo.Ticking', '-in', args, '-out', out]);
  const address = await loggedAddress(run);
  // The program runs on: wait until the application ticks, so that its calls were made.
  await withLimit(new Promise((resolve) => {
    const look = () => (run.output.includes('Demo.Ticking: ticking') ? resolve() : setTimeout(look, 50));
    look();
  }), 'the application ticking');

  const client = await withLimit(CDP({ port, target: address.id, local: true }), 'attaching');
  const { Debugger, Runtime } = client;
  const logged = nextEvent(client, 'Runtime.consoleAPICalled',
                           (p) => p.type === 'log' && p.args.some((a) => a.value === 'Demo.Ticking: ticking'));
  const thrown = nextEvent(client, 'Runtime.exceptionThrown');
  await Runtime.enable();
  // The message points at the application's line, not at a console wrapper.
  const [top] = (await logged).stackTrace.callFrames;
  assert.match(top.url, /Demo\/Ticking\/index\.mjs$/);
  const exception = (await thrown).exceptionDetails;
  assert.match(exception.exception.description, /Demo\.Ticking: nothing catches this/);
  await Debugger.enable();

  // The application idles on its timer: the pause comes with the next statement it runs.
  const paused = nextEvent(client, 'Debugger.paused');
  await Debugger.pause();
  const stop = await paused;
  const { result } = await Debugger.evaluateOnCallFrame({ callFrameId: stop.callFrames[0].callFrameId,
                                                          expression: 'globalThis.stopTicking = true' });
  assert.strictEqual(result.value, true);
  await Debugger.resume();
  await expectResult(run, out, '{"app":"Demo.Ticking","stopped":true}');
  await client.close();
}

// The first target as soon as the debugger lists it (asked every 10 ms).
async function firstTarget(run) {
  for (;;) {
    if (run.child.exitCode !== null) throw new Error(`the program ended before its debugger listened:\n${run.output}${run.errors}`);
    const targets = await CDP.List({ port }).catch(() => []);
    if (targets.length > 0) return targets[0];
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
}

// A bare DevTools client: numbered commands answered by promises, events awaited by name,
// and the status of the close frame that ends the connection.
function bareClient(url) {
  return new Promise((resolve, reject) => {
    const socket = new WebSocket(url);
    const answers = new Map();
    const listeners = [];
    let next = 1;
    const client = {
      closed: new Promise((done) => socket.on('close', (code) => done(code))),
      send(method, params = {}) {
        const id = next++;
        return new Promise((answered) => {
          answers.set(id, answered);
          socket.send(JSON.stringify({ id, method, params }));
        });
      },
      event(method) {
        return new Promise((heard) => listeners.push({ method, heard }));
      },
    };
    socket.on('message', (data) => {
      const message = JSON.parse(data);
      if (message.id !== undefined) {
        answers.get(message.id)?.(message);
        answers.delete(message.id);
        return;
      }
      const at = listeners.findIndex((l) => l.method === message.method);
      if (at >= 0) listeners.splice(at, 1)[0].heard(message.params);
    });
    socket.on('open', () => resolve(client));
    socket.on('error', reject);
  });
}

async function earlyRequestToRun() {
  const args = writeArguments('early', { count: 1, values: [4] });
  const out = path.join(work, 'early-result.json');
  const run = startProgram('early', ['-pausedebug', '-app', 'Demo.Hello', '-in', args, '-out', out]);
  const target = await withLimit(firstTarget(run), 'the debugger listening');
  const client = await withLimit(bareClient(target.webSocketDebuggerUrl), 'attaching');
  const paused = withLimit(client.event('Debugger.paused'), 'the pause on start');
  await withLimit(client.send('Runtime.enable'), 'Runtime.enable');
  await withLimit(client.send('Debugger.enable'), 'Debugger.enable');
  const answer = await withLimit(client.send('Runtime.runIfWaitingForDebugger'), 'Runtime.runIfWaitingForDebugger');
  assert.deepStrictEqual(answer.result, {});
  const before = !run.output.includes('Debugger listening');
  const stop = await paused;
  assert.strictEqual(stop.reason, 'Break on start');
  assert.strictEqual(stop.callFrames[0].url, '');
  await withLimit(client.send('Debugger.resume'), 'Debugger.resume');
  await expectResult(run, out, '{"app":"Demo.Hello","count":1,"sum":4}');
  assert.strictEqual(await withLimit(client.closed, 'the program closing the client'), 1001);
  return before;
}

// The fenced block of the text that contains the part (split at the fences' lines, the
// blocks are every second piece).
function fencedBlock(text, part) {
  const block = text.split(/^```[a-z]*\n/m).find((piece, i) => i % 2 === 1 && piece.includes(part));
  if (block === undefined) throw new Error(`docs/debugging.md has no block with ${part}`);
  return block;
}

async function documentedSession() {
  const doc = fs.readFileSync(path.join(__dirname, '..', '..', 'docs', 'debugging.md'), 'utf8');
  const [, serverPort] = process.env.VELMORAN_HOST.split(':');
  const commands = fencedBlock(doc, '-pausedebug')
    .replaceAll('build/test/programs/velmoran_command/velmoran.command', path.resolve(process.env.VELMORAN_COMMAND))
    .replaceAll('<file>', process.env.VELMORAN_CA_FILE)
    .replaceAll('<port>', serverPort);
  const run = startProcess('documented', 'bash', ['-c', commands],
                           { password: process.env.VELMORAN_PASSWORD, VELMORAN_PASSWORD: undefined });
  await loggedAddress(run);
  fs.writeFileSync(path.join(run.home, 'client.js'), fencedBlock(doc, "require('chrome-remote-interface')"));
  const client = startProcess('documented', 'node', ['client.js']);
  const { code } = await withLimit(client.exited, 'the documented client');
  assert.strictEqual(code, 0, client.output + client.errors);
  assert.strictEqual(client.output, 'Break on start\n2\n');
  await expectResult(run, path.join(run.home, 'result.json'), '{"app":"Demo.Hello","count":2,"sum":3}');
}

(async () => {
  await breakStepEvaluate();
  console.log('debugger client: break, step, evaluate and resume passed');
  await pauseWhileIdle();
  console.log('debugger client: console, uncaught error and pause while idle passed');
  const before = await earlyRequestToRun();
  console.log('debugger client: a request to run sent at once paused on start and was closed with 1001 ' +
              `(answered ${before ? 'before' : 'after'} the program logged its address)`);
  await documentedSession();
  console.log('debugger client: the session of docs/debugging.md passed');
})().catch((error) => {
  console.error(`FAILED: ${error.stack || error}`);
  for (const run of started) {
    if (run.child.exitCode === null) run.child.kill('SIGKILL');
    console.error(`--- output of a run:\n${run.output}\n--- its standard error:\n${run.errors}`);
  }
  process.exit(1);
});
