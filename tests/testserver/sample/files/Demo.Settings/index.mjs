// Keeps a number, a Boolean, a date and a text in the local, session and server stores and
// reads them back with their types; keeps its own settings apart from another
// application's; draws numbers from the server's generators through their classes; reads
// translations of the session's language and the names of the system's icons.
import { App as AppRecord } from "class:App";
import { Icons } from "class:Icon";

// A value with its type: dates as their ISO text.
function typed(value) {
  if (value === undefined) return { undefined: true };
  if (value instanceof Date) return { date: value.toISOString() };
  return { [typeof value]: value };
}

function roundTrip(store) {
  const values = {
    count: 42,
    ratio: 2.5,
    enabled: true,
    disabled: false,
    when: new Date(Date.UTC(2026, 0, 2, 3, 4, 5, 678)),
    text: "grün & \"quoted\"",
  };
  for (const [key, value] of Object.entries(values)) store.setItem("Demo." + key, value);
  const back = {};
  for (const key of Object.keys(values)) back[key] = typed(store.getItem("Demo." + key));
  back.missing = typed(store.getItem("Demo.none", 7));
  back.property = typed(store["Demo.count"]);
  for (const key of Object.keys(values)) store.removeItem("Demo." + key);
  back.removed = typed(store.getItem("Demo.count"));
  return back;
}

export class Settings extends App {
  async run() {
    const stores = {
      local: roundTrip(localStorage),
      session: roundTrip(sessionStorage),
      server: roundTrip(serverStorage),
    };

    // This application's stores and those of another application stay apart.
    const other = new AppRecord();
    other.name = "Demo.Other";
    this.localStorage.setItem("color", "green");
    other.localStorage.setItem("color", "red");
    this.sessionStorage.setItem("color", "blue");
    other.sessionStorage.setItem("color", "yellow");
    const ownKeys = Object.keys(this.localStorage);
    this.localStorage.clear();
    const apart = {
      own: [this.localStorage.getItem("color", "cleared"), this.sessionStorage.getItem("color")],
      other: [other.localStorage.getItem("color"), other.sessionStorage.getItem("color")],
      ownKeys,
      otherKeys: Object.keys(other.localStorage),
      global: localStorage.getItem("Demo.Other.color"),
    };
    other.localStorage.clear();

    // Generators: their classes under `generators`, their numbers from the server.
    const invoice = new generators.Invoice();
    const first = invoice.nextValue();
    const second = new generators.Invoice().nextValue();
    const order = new generators.Order();
    const listed = [];
    for (const generator of Management.generators) listed.push(generator.name);
    let unknown = "";
    try {
      class Missing extends Generator {}
      new Missing();
    } catch (e) {
      unknown = e.message;
    }
    const generated = {
      invoiceClass: typeof generators.Invoice,
      name: invoice.name,
      startWith: invoice.startWith,
      numbers: [first, second],
      order: [order.prefix, order.nextValue(), order.nextValue()],
      listed,
      unknown,
    };

    // Translations of the session's language, and the icons of the system.
    const translated = {
      classLabel: AppRecord.localization.__("Application"),
      untranslated: AppRecord.localization.__("Nothing to translate"),
      application: new ObjectLocalization("Demo.Settings").__("Settings"),
    };
    const icons = { folder: Icons.Folder ?? null, sheet: Icons.Invoice_sheet ?? null };

    // A note on this application's record: added, read back, deleted by its creator.
    const note = this.notes.add("Erste Notiz ✓");
    const notes = { text: note.text, creator: note.creator ? note.creator.name : null, count: this.notes.length };
    note.delete();
    notes.after = this.notes.length;

    return { stores, apart, generated, translated, icons, notes };
  }
}
