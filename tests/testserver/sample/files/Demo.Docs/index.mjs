// Works in the folder named by its arguments: packs a folder into a zip archive and adds a
// file and bytes to it under a password, lists and extracts the entries; exports the
// customer it is given to a folder and imports that folder into a new customer; locks and
// unlocks the customer and reads its change log; converts a file of its own application
// child application record (Demo.Docs.Notes) with the sample converter "converters.txt", and
// is refused signing it (the record is not checked out) although the sample signer
// "signers.txt" could. Then it makes a contract of its own: adds a file and saves it, checks
// the contract out, replaces the file, signs it with the key file ("key") of a memo that
// serves as the certificate, checks the contract in with the comment "c" and lists its
// versions; the signed text and its detached signature are copied into the folder. An entry
// of the archive becomes a file of the contract, and the contract is exported with its files.
import { Customer } from "class:Customer";
import { Contracts } from "class:Contract";
import { Memos } from "class:Memo";

export class Docs extends App {
  async run() {
    const { dir, customer: customerID } = this.args;
    const file = io.file;

    file.write(dir + "/src/a.txt", "alpha");
    file.write(dir + "/src/sub/b.txt", "beta");
    file.write(dir + "/c.txt", "gamma");
    Zip.zipDir(dir + "/src", dir + "/archive.zip");
    const zip = new Zip(dir + "/archive.zip", "pw");
    zip.add("c.txt", dir + "/c.txt");
    zip.add("hi.bin", new Uint8Array([104, 105]));
    zip.close();
    const reader = new Zip(dir + "/archive.zip", "pw");
    const names = reader.fileNames.slice().sort();
    reader.extract("C.TXT", dir + "/out/c.txt");
    reader.extract("*", dir + "/all");
    reader.close();

    const [customer] = Customer.where(Customer.id, WhereOperator.Equal, customerID).select();
    customer.export(dir + "/export");
    const copy = new Customer();
    copy.import(dir + "/export");

    customer.lock();
    const locked = customer.isLocked;
    customer.unlock();
    const changes = customer.changes;

    const field = customer.getField("name");

    const holder = this.children[0];
    const files = holder.files;
    let notes;
    for (let i = 0; i < files.length; i++) if (files[i].name === "notes.txt") notes = files[i];
    if (!notes) throw new Error("Demo.Docs.Notes has no notes.txt");
    await notes.convert("upper", dir + "/notes.upper");
    let signRefusal = "";
    try {
      await notes.signAsync(null);
    } catch (e) {
      signRefusal = e.message;
    }

    file.write(dir + "/draft.txt", "first draft");
    file.write(dir + "/final.txt", "final text");
    const certificate = new Memos().add();
    certificate.name = "Docs key";
    certificate.files.add(dir + "/key");
    certificate.save();
    const contract = new Contracts().add();
    contract.name = "Signed contract";
    const added = contract.files.add(dir + "/draft.txt");
    const addedName = added.name;
    contract.save();
    contract.checkOut();
    const checkedOut = contract.isCheckedOutByMe;
    const draft = contract.files[0];
    draft.replace(dir + "/final.txt");
    const modified = draft.isModified;
    const filesChanged = contract.isFilesChangedLocally;
    const checkOutUser = contract.checkedOutBy;
    const checkedOutBy = checkOutUser ? checkOutUser.name : null;
    const fromZip = new Zip(dir + "/archive.zip", "pw");
    fromZip.extract("sub/", draft);
    fromZip.close();
    const fileCount = contract.files.length;
    await draft.signAsync(certificate);
    const signed = draft.isSigned;
    file.write(dir + "/signed.txt", file.read(draft.path));
    file.write(dir + "/signed.sig", file.read(draft.path + ".sig"));
    // With changed files the check-in puts the contract into edit: the save sends it.
    contract.checkIn("c");
    const savedByCheckIn = !contract.isEditing;
    if (!savedByCheckIn) contract.save();
    contract.export(dir + "/contract");
    const versions = contract.versions;
    const versionNumbers = [];
    for (let i = 0; i < versions.length; i++) versionNumbers.push(`${versions[i].versionMajor}.${versions[i].versionMinor}`);

    return {
      names,
      extracted: file.readText(dir + "/out/c.txt"),
      copied: { name: copy.name, isNew: copy.isNew, sameId: copy.id === customer.id },
      locked,
      unlocked: customer.isLocked,
      changes: Array.isArray(changes) ? changes.length : -1,
      field: { name: field.name, dbName: field.dbName, value: field.value },
      missingField: customer.getField("none") == null,
      notes: { icon: notes.icon, isFolder: notes.isFolder, container: notes.container === holder },
      converted: file.readText(dir + "/notes.upper"),
      canSign: notes.canSign,
      signRefusal,
      contract: {
        added: addedName,
        checkedOut,
        modified,
        signed,
        filesChanged,
        checkedOutBy,
        fileCount,
        savedByCheckIn,
        checkedIn: !contract.isCheckedOut,
        versionCreator: contract.versionCreator ? contract.versionCreator.name : null,
        number: `${contract.versionMajor}.${contract.versionMinor}`,
        versions: versionNumbers,
      },
    };
  }
}
