// Waits `ms` milliseconds on one timer, with `interval` on a timer that ticks every `interval`
// milliseconds until the time is up, or with `answerFrom` ("host:port") for the first bytes
// a server sends on a new connection; answers how long it waited and the processor time
// (user and system, in milliseconds) the whole process used meanwhile.
// Node.js runs the same module as the benchmark's anchor.
export async function wait({ ms = 2000, interval = 0, answerFrom = "" } = {}) {
  const net = answerFrom ? await import("node:net") : null;
  const begun = Date.now();
  const before = process.cpuUsage();
  let ticks = 0;
  await new Promise((resolve, reject) => {
    if (net) {
      const [host, port] = answerFrom.split(":");
      const socket = net.connect(Number(port), host);
      socket.once("data", () => {
        socket.destroy();
        resolve();
      });
      socket.once("error", reject);
    } else if (interval > 0) {
      const timer = setInterval(() => {
        ticks += 1;
        if (Date.now() - begun >= ms) {
          clearInterval(timer);
          resolve();
        }
      }, interval);
    } else {
      setTimeout(resolve, ms);
    }
  });
  const used = process.cpuUsage(before);
  return { waitedMs: Date.now() - begun, ticks, processorMs: Math.round((used.user + used.system) / 1000) };
}
