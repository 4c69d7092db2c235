// Adds a file to a new memo and saves it, adds a file to a new contract (whose class stores
// its files compressed and enciphered) and saves it, and answers what its own modules say:
// "packed.mjs" is stored compressed, "linked.mjs" is a link to Demo.Hello's "sum.mjs".
import { packed } from "./packed.mjs";
import { sum } from "./linked.mjs";
import { Memos } from "class:Memo";
import { Sealeds } from "class:Sealed";

export class Documents extends App {
  async run() {
    const memo = new Memos().add();
    memo.name = this.args.memo;
    memo.files.add(this.args.memoFile);
    memo.files.add("empty note.txt");
    memo.save();

    const contract = new Sealeds().add();
    contract.name = this.args.contract;
    contract.files.add(this.args.contractFile);
    contract.save();

    let refused = "";
    try {
      memo.files.add(42);
    } catch (e) {
      refused = String(e.message ?? e);
    }
    return { packed: packed(), linked: sum([1, 2, 3, 4]), refused };
  }
}
