// Leaves script objects where native code keeps them until the run has ended: in its
// arguments, in a record of a data class it imports, and in a command.
import { App as AppRecord } from "class:App";

export class Keeper extends App {
  async run() {
    this.args.kept = { list: [1, { deep: true }], at: new Date(0) };
    this.args.callback = () => "called";
    const record = new AppRecord();
    record.DESCRIPTION = "kept";
    globalThis.keptRecord = record;
    globalThis.keptCommand = new Command({ label: "Keep", command() {}, data: { x: [1, 2] } });
    const options = this.args.options ?? {};
    return { app: "Demo.Keeper", options: Object.keys(options).length, nested: this.args.nested?.[0]?.b ?? null,
             description: record.DESCRIPTION };
  }
}
