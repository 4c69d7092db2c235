// Imports every data class of the sample, as a developer's script does that the declaration
// file describes, and answers for each module the names it exports, whether its record class
// derives from the records' base class and whether it has its list class.
import * as contract from "class:Contract";
import * as customer from "class:Customer";
import * as memo from "class:Memo";
import * as order from "class:Order";
import * as orderItem from "class:OrderItem";
import * as sealed from "class:Sealed";

export class Classes extends App {
  async run() {
    const modules = { Contract: contract, Customer: customer, Memo: memo, Order: order, OrderItem: orderItem,
                      Sealed: sealed };
    const answer = {};
    for (const [name, module] of Object.entries(modules)) {
      const recordClass = module[name];
      answer[name] = {
        exports: Object.keys(module).sort(),
        record: typeof recordClass === "function" && recordClass.prototype instanceof __Record,
        list: typeof module[name + "s"] === "function",
      };
    }
    return answer;
  }
}
