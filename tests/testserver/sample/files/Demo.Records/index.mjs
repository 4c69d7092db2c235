// Reads the application record Demo.Hello by a query and follows its companions: its notes,
// versions and files are read where the record was read (as are this application's files);
// its notes are one list, read once (a note added to it is there on the next look without a
// read); a new record's notes are not read at all. Granting Everyone a right on the record
// and revoking it again each drop the record's change log, which the next look reads anew.
import { App as AppRecord } from "class:App";
import { Customer } from "class:Customer";

export class Records extends App {
  run() {
    const found = AppRecord.where(AppRecord.name, WhereOperator.Equal, this.args.name).select();
    if (found.length !== 1) throw new Error(`${this.args.name} not found`);
    const record = found[0];

    const notes = record.notes;
    const before = notes.length;
    notes.add("a note of the run");
    const again = record.notes;

    const fresh = new Customer();
    const freshNotes = fresh.notes;

    const versions = record.versions.length;
    record.files;

    const changes = [record.changes.length];
    record.changes;  // kept: not read again
    record.grantRights(Grantee.everyone, ["r"], []);
    changes.push(record.changes.length);
    record.revokeRights(Grantee.everyone);
    changes.push(record.changes.length);

    return {
      notes: { before, after: again.length, same: again === notes, text: again[again.length - 1].text },
      freshNotes: freshNotes === null ? null : freshNotes.length,
      versions,
      changes,
    };
  }
}
