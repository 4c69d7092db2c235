// Writes a change-log entry of its own for the customer it is given, with one changed
// attribute, and one without attributes; reads back what the first holds and shows that a
// list of entries cannot be made by a script.
export class Log extends App {
  async run() {
    const entry = new __log("edit", "label", "Customer", this.args.id, [{ name: "A", value: 1 }]);
    const bare = new __log("note", "no attributes", "Customer", this.args.id, []);
    let listRefused = "";
    try {
      new __logs();
    } catch (e) {
      listRefused = String(e && e.message ? e.message : e);
    }
    return {
      attributes: entry.attributes.map((a) => ({ name: a.name, value: a.value })),
      bareAttributes: bare.attributes.length,
      details: entry.details.length,
      listRefused,
    };
  }
}
