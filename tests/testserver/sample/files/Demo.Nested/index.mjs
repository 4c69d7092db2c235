// Greets through a module of its "lib" folder, which takes its words from a folder below.
import { greet } from "./lib/util.mjs";

export class Nested extends App {
  async run() {
    return { app: "Demo.Nested", greeting: greet(this.args.name) };
  }
}
