// Lists the working storages of the application class, then renames the storage MAIN and
// changes its database password, and tries to change its type once it is saved.
import { App as AppRecord } from "class:App";

export class Storages extends App {
  async run() {
    const working = AppRecord.dataClass.workingStorages;
    const listed = [];
    for (let i = 0; i < working.length; i++) {
      const storage = working[i];
      listed.push({ name: storage.name, type: storage.type, system: storage.isSystemStorage });
    }
    const all = Management.storages;
    let main = null;
    for (let i = 0; i < all.length; i++) if (all[i].name === "MAIN") main = all[i];
    main.label = "Main storage, renamed";
    main.dataStorage.password = this.args.password;
    main.save();
    let refused = "";
    try {
      main.type = "A";
    } catch (e) {
      refused = e.message;
    }
    return { working: listed, label: main.label, password: main.dataStorage.password, type: main.type, refused };
  }
}
