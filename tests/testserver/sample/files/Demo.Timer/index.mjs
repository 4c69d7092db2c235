// A Timer ticks three times with itself as `this` and is cleared, after which it cannot be
// started again; the application names the user who made it and the one who owns it. The
// run ends once the timer is cleared: nothing is left that could keep it going.
// The application's class is named after the application, so the script class is taken from
// the global object first.
const ScriptTimer = globalThis.Timer;

export class Timer extends App {
  async run() {
    const ticks = [];
    let timer;
    await new Promise((resolve, reject) => {
      timer = new ScriptTimer(20, function () {
        try {
          ticks.push(this === timer);
          if (ticks.length === 3) {
            this.clear();
            resolve();
          }
        } catch (e) {
          reject(e);
        }
      });
      timer.start();
    });
    let restart = "started";
    try {
      timer.start();
    } catch (e) {
      restart = e.message;
    }
    return {
      app: "Demo.Timer",
      ticks: ticks.length,
      timerAsThis: ticks.every((t) => t === true),
      restart,
      creator: this.creator ? this.creator.name : null,
      owner: this.owner ? this.owner.name : null,
      running: __app.__instances.length,
    };
  }
}
