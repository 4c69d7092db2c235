// Answers how many values it was told to expect and what they add up to (nothing when it is
// started without arguments, as from the navigation tree).
import { sum } from "./sum.mjs";

export class Hello extends App {
  async run() {
    return { app: "Demo.Hello", count: this.args?.count, sum: sum(this.args?.values) };
  }
}
