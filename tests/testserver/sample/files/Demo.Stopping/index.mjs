// Waits on what the argument "on" names until a signal stops the run, logging
// "Demo.Stopping: <on>" once it waits there:
//   "timer"         a timer ten minutes away
//   "interval"      a timer callback that never yields
//   "immediate"     an immediate's callback that never yields
//   "continuation"  a promise continuation that never yields
//   "server"        the server's answer to a request (the next number of a generator)
//   "serverAsync"   the server's answer to a request of the task pool (an asynchronous select)
// With "halt" the application ends the program itself (os.halt) and then returns, or, with
// "haltAndWait", waits on the long timer.
import { Customer } from "class:Customer";

const busy = (what) => () => {
  console.log("Demo.Stopping: " + what);
  for (;;) {}
};
const longTimer = () => new Promise((resolve) => setTimeout(resolve, 600000));

export class Stopping extends App {
  async run() {
    const on = this.args?.on;
    if (on === "interval") setInterval(busy(on), 10);
    else if (on === "immediate") setImmediate(busy(on));
    else if (on === "continuation") Promise.resolve().then(busy(on));
    else if (on === "server") {
      console.log("Demo.Stopping: " + on);
      return { app: "Demo.Stopping", number: new generators.Invoice().nextValue() };
    } else if (on === "serverAsync") {
      console.log("Demo.Stopping: " + on);
      const found = await Customer.where(Customer.name, WhereOperator.Containing, "a").selectAsync();
      return { app: "Demo.Stopping", found: found.length };
    } else if (on === "halt" || on === "haltAndWait") {
      os.halt();
      if (on === "halt") return { app: "Demo.Stopping", halted: true };
    } else console.log("Demo.Stopping: " + on);
    await longTimer();
    return { app: "Demo.Stopping", stopped: false };
  }
}
