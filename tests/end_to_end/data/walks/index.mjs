// Walks the objects that native members hand to scripts: each case answers the JSON text of
// its value (or the error it raised), and "return" answers a record list itself, so that the
// program's own JSON of the result walks it.
import { App as AppRecord } from "class:App";
import { Contract } from "class:Contract";
import { Customer } from "class:Customer";

const json = (value) => JSON.stringify(value);
// The answer of walk(record), with the record held until the walk is over: the parts of a
// record (its versions, its files) do not keep it.
const kept = (record, walk) => {
  const answer = walk(record);
  return record.id ? answer : answer;
};

export class Walks extends App {
  run() {
    if (this.args.case === "return") return Customer.select();
    const cases = {
      members: () => json(Grantee.admin.members),
      memberOf: () => json(Grantee.admin.members[0].memberOf),
      admin: () => json(Grantee.admin),
      everyone: () => json(Grantee.everyone),
      granteeList: () => json(Grantee.select()),
      rights: () => json(Customer.select()[0].rights),
      customers: () => json(Customer.select()),
      newCustomer: () => json(new Customer()),
      app: () => json(AppRecord.where(AppRecord.name, WhereOperator.Equal, "Demo.Hello").select()[0]),
      apps: () => json(AppRecord.where(AppRecord.name, WhereOperator.Equal, "Demo.Hello").select()),
      user: () => json(Environment.user),
      users: () => json(Management.users),
      groups: () => json(Management.groups),
      certificates: () => json(Environment.certificates),
      contract: () => json(Contract.select()[0]),
      contractVersions: () => kept(Contract.select()[0], (contract) => json(contract.versions)),
      contractFile: () => kept(Contract.select()[0], (contract) => json(contract.files[0])),
      notes: () => {
        const customer = Customer.select()[0];
        customer.notes.add("first");
        customer.notes.add("second");
        const spread = [...customer.notes].map((note) => note.text);
        const walked = [];
        for (const note of customer.notes) walked.push(note.text);
        return json({ spread, walked, creator: customer.notes[0].creator.name, note: JSON.parse(json(customer.notes[0])).text });
      },
      attributeValues: () => json([...new AttributeValues(["a", "b"])].map((item) => item.value)),
      recordArray: () => {
        const array = new __record_array(0);
        for (const customer of Customer.select()) array.append(customer);
        return json([...array].map((customer) => customer.name));
      },
    };
    const answers = {};
    for (const [name, run] of Object.entries(cases)) {
      try {
        answers[name] = run();
      } catch (e) {
        answers[name] = "error: " + (e && e.message ? e.message : String(e));
      }
    }
    return answers;
  }
}
