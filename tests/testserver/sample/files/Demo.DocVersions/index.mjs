// Works on the versions of the contracts it is given (the user is an administrator): checks
// the first one out and writes into the local copy of its terms, checks it in as the next
// minor version, lists its versions and the versions of the terms, reverts the terms to
// their first version and then the whole contract to its version 1.0, undoes the check-out
// that another user holds on the second contract and finalizes the first contract.
import { Contract } from "class:Contract";

function contract(id) {
  const found = Contract.where(Contract.id, WhereOperator.Equal, id).select();
  return found[0];
}

function file(files, name) {
  for (let i = 0; i < files.length; i++) if (files[i].name === name) return files[i];
  return null;
}

function number(record) {
  return `${record.versionMajor}.${record.versionMinor}`;
}

function failure(action) {
  try {
    action();
    return "";
  } catch (e) {
    return String(e.message ?? e);
  }
}

export class DocVersions extends App {
  async run() {
    const { document, other } = this.args;
    const text = io.file.readText;
    const d1 = contract(document);
    const result = { before: number(d1) };

    d1.checkOut();
    let terms = file(d1.files, "terms.txt");
    terms.retrieve();
    io.file.write(terms.path, "Terms, edited\n", { flags: "w", overwrite: true });
    result.checkedOut = { byMe: d1.isCheckedOutByMe, number: number(d1), written: text(terms.path) };

    d1.checkIn("Reviewed");
    result.checkedIn = { checkedOut: d1.isCheckedOut, number: number(d1) };

    const versions = d1.versions;
    result.versions = [];
    for (let i = 0; i < versions.length; i++) result.versions.push(number(versions[i]));

    const termVersions = file(d1.files, "terms.txt").versions;
    result.termVersions = [];
    for (let i = 0; i < termVersions.length; i++) result.termVersions.push(number(termVersions[i]));
    termVersions[0].revertoToThis();
    terms = file(d1.files, "terms.txt");
    terms.retrieve();
    result.fileReverted = { text: text(terms.path), number: number(d1), checkedOut: d1.isCheckedOut };

    const latest = d1.versions;
    result.lastVersion = failure(() => latest[latest.length - 1].revertoToThis());
    let signed = null;
    for (let i = 0; i < latest.length; i++) if (number(latest[i]) === "1.0") signed = latest[i];
    signed.revertoToThis();
    terms = file(d1.files, "terms.txt");
    terms.retrieve();
    const annex = file(d1.files, "annex.txt");
    annex.retrieve();
    result.versionReverted = { terms: text(terms.path), annex: text(annex.path), number: number(d1) };

    const d2 = contract(other);
    result.undone = { before: [d2.isCheckedOutNOTByMe, d2.canCheckUndoOut] };
    d2.undoCheckOut();
    result.undone.after = d2.isCheckedOut;

    d1.finalize();
    result.finalized = { isFinalized: d1.isFinalized, checkOut: failure(() => d1.checkOut()) };
    return result;
  }
}
