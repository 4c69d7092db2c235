// Works in the folder and on the contract it is given (the user is an administrator): adds a
// file report.PDF to a new contract and reads its icon; is refused renaming, replacing and
// deleting a file of a past version of the contract and of a past version of its terms, and
// adding to their lists, while the stored version's copy stays as it was; checks the
// contract out, writes into the terms and checks it in, after which the terms' versions are
// read again and hold the new version.
import { Contract, Contracts } from "class:Contract";

function file(files, name) {
  for (let i = 0; i < files.length; i++) if (files[i].name === name) return files[i];
  return null;
}

function numbers(list) {
  const found = [];
  for (let i = 0; i < list.length; i++) found.push(`${list[i].versionMajor}.${list[i].versionMinor}`);
  return found;
}

function failure(action) {
  try {
    action();
    return null;
  } catch (e) {
    return String(e.message ?? e);
  }
}

// What a script meets on a row of a past version and on its list.
function refusals(row, list, dir) {
  const name = row.name;
  const count = list.length;
  return {
    readOnly: row.isReadOnly,
    rename: failure(() => { row.name = "renamed.txt"; }),
    replace: failure(() => row.replace(dir + "/new.txt")),
    remove: failure(() => row.delete()),
    add: failure(() => list.add(dir + "/new.txt")),
    unchanged: row.name === name && list.length === count,
  };
}

export class VersionRows extends App {
  async run() {
    const { dir, document } = this.args;
    const text = io.file.readText;
    io.file.write(dir + "/report.PDF", "%PDF-1.4 report");
    io.file.write(dir + "/new.txt", "Not a stored version\n");
    const result = {};

    const draft = new Contracts().add();
    const report = draft.files.add(dir + "/report.PDF");
    result.icon = { name: report.name, ext: report.ext, icon: report.icon };

    const [contract] = Contract.where(Contract.id, WhereOperator.Equal, document).select();
    const past = contract.versions[0];
    const pastFiles = past.files;
    result.documentVersion = refusals(pastFiles[0], pastFiles, dir);

    contract.checkOut();
    const terms = file(contract.files, "terms.txt");
    const before = terms.versions;
    const stored = before[0];
    stored.retrieve();
    const storedText = text(stored.path);
    result.fileVersion = refusals(stored, before, dir);
    stored.retrieve();
    result.fileVersion.keptContent = text(stored.path) === storedText;
    result.before = numbers(before);

    terms.retrieve();
    io.file.write(terms.path, "Terms, amended\n", { flags: "w", overwrite: true });
    contract.checkIn("Amended");
    const after = terms.versions;
    result.after = numbers(after);
    result.renewed = after !== before;
    result.oldList = numbers(before);
    return result;
  }
}
