// A Timer ticks three times with itself as `this` and is cleared, after which it cannot be
// started again; the application's part (a child record) names the user who made it, changed
// it and owns it. The run ends once the timer is cleared: nothing is left that could keep it
// going.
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
    const part = this.children.length > 0 ? this.children[0] : null;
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
      // A running instance carries only the ID, name, label and description of its record:
      // it names nobody. Its part, a record read from the server, names its users.
      instanceCreator: this.creator ? this.creator.name : null,
      creator: part ? part.creator.name : null,
      modifier: part ? part.modifier.name : null,
      owner: part ? part.owner.name : null,
      running: __app.__instances.length,
    };
  }
}
