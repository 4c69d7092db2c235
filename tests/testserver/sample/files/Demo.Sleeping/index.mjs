// Waits on a timer (arguments: ms, and interval for a timer that ticks meanwhile) and answers
// the processor time the process used while it waited.
import { wait } from "./wait.mjs";

export class Sleeping extends App {
  async run() {
    console.log("Demo.Sleeping: sleeping");
    return { app: "Demo.Sleeping", ...(await wait(this.args ?? {})) };
  }
}
