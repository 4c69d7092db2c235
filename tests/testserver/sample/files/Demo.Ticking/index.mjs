// Idles on a timer until globalThis.stopTicking is set (by a debugger's evaluation), so that
// a caller sees a run that waits on a timer: stopped by a signal, or paused by a debugger.
// With the argument "uncaught" a timer first throws an error that nothing catches; with
// "spin" the run never yields instead.
export class Ticking extends App {
  async run() {
    if (this.args.spin) {
      console.log("Demo.Ticking: spinning");
      for (;;) {}
    }
    console.log("Demo.Ticking: ticking");
    if (this.args.uncaught) {
      setTimeout(() => {
        throw new Error("Demo.Ticking: nothing catches this");
      }, 0);
    }
    let ticks = 0;
    await new Promise((resolve) => {
      const timer = setInterval(() => {
        ticks += 1;
        if (globalThis.stopTicking) {
          clearInterval(timer);
          resolve();
        }
      }, 20);
    });
    return { app: "Demo.Ticking", stopped: true };
  }
}
