// The sample signer of text files: writes a detached SHA-256 signature of the file, made
// with the key file ("key") of the certificate record, beside it as <file>.sig.
import crypto from "node:crypto";

export class txt {
  static async sign(fin, fout, cert) {
    const files = cert.files;
    let key;
    for (let i = 0; i < files.length; i++) if (files[i].name === "key") key = files[i];
    if (!key) throw new Error("The certificate has no key file.");
    key.retrieve();
    const signature = crypto.sign("sha256", io.file.read(fin), io.file.readText(key.path));
    io.file.write(fout + ".sig", new Uint8Array(signature));
  }
}
