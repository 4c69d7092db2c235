// Fails every run, so that a caller sees how a failing application is reported.
export class Failing extends App {
  async run() {
    throw new Error("Demo.Failing stops here on purpose.");
  }
}
