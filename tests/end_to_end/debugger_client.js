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
// Environment: VELMORAN_COMMAND, VELMORAN_HOST, VELMORAN_PASSWORD, VELMORAN_CA_FILE, WORK.
'use strict';

const assert = require('assert');
const fs = require('fs');
const http = require('http');
const path = require('path');
const { spawn } = require('child_process');
const CDP = require('chrome-remote-interface');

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

// The program as a process of its own; its output is collected and searched.
function startProgram(name, switches) {
  const home = path.join(work, name);
  fs.mkdirSync(home, { recursive: true, mode: 0o700 });
  const env = { ...process.env, HOME: home };
  for (const v of ['XDG_CONFIG_HOME', 'XDG_CACHE_HOME', 'XDG_DATA_HOME', 'XDG_DOCUMENTS_DIR']) delete env[v];
  const child = spawn(process.env.VELMORAN_COMMAND,
                      ['-host', process.env.VELMORAN_HOST, '-user', 'demo', ...switches],
                      { env, stdio: ['ignore', 'pipe', 'pipe'] });
  const run = { child, output: '', errors: '', home };
  started.push(run);
  child.stdout.on('data', (d) => { run.output += d; });
  child.stderr.on('data', (d) => { run.errors += d; });
  run.exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  return run;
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

(async () => {
  await breakStepEvaluate();
  console.log('debugger client: break, step, evaluate and resume passed');
  await pauseWhileIdle();
  console.log('debugger client: console, uncaught error and pause while idle passed');
})().catch((error) => {
  console.error(`FAILED: ${error.stack || error}`);
  for (const run of started) {
    if (run.child.exitCode === null) run.child.kill('SIGKILL');
    console.error(`--- output of a run:\n${run.output}\n--- its standard error:\n${run.errors}`);
  }
  process.exit(1);
});
