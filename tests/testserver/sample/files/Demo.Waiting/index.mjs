// Waits for a promise that nothing settles, so that a caller sees how such a run ends.
export class Waiting extends App {
  async run() {
    await new Promise(() => {});
  }
}
