// Answers how many values it was told to expect and what they add up to (none given: nothing).
import { sum } from "./sum.mjs";

export class Hello extends App {
  async run() {
    return { app: "Demo.Hello", count: this.args?.count, sum: sum(this.args?.values) };
  }
}
