// Queries the sample's customers and orders: the customers whose name contains "a", sorted
// by name and read on the task pool; the customer names under an alias of their own (a list
// of a temporary class derived from Customer); the orders joined with their customers (a
// read-only list of a temporary class made from the columns). Then, inside a transaction
// scope that it commits, renames the customer it is given and runs an SQL statement; sends a
// message to the user "demo", runs another application on the server and reads its result;
// and logs in a second time (a refused login, a login to a server that does not answer, and
// one that succeeds) to ask the server's scheduler to check its jobs through the second
// session, inside a session context. Each result list is of its class's own list class.
import { Customer, Customers } from "class:Customer";
import { Order, Orders } from "class:Order";

function names(list, read) {
  const out = [];
  for (let i = 0; i < list.length; i++) out.push(read(list[i]));
  return out;
}

export class Query extends App {
  async run() {
    const a = this.args;

    const found = await Customer.where(Customer.name, WhereOperator.Containing, "a")
      .orderBy(Customer.name, SortOrder.Desc)
      .selectAsync();
    const aliased = Customer.orderBy(Customer.name).select(Customer.name.as("title"));
    const joined = Order.join(Customer)
      .on(Order.customer, Customer.id)
      .select(Order.name.as("orderName"), Customer.name.as("customerName"));

    const scope = new TransactionScope();
    const probe = new Orders().add();
    probe.customer = a.customer;
    const customer = probe.customer;
    customer.name = a.name;
    customer.save();
    const sql = executeSQL([], "select NAME from Customer");
    scope.commit();
    scope.commit(); // the second commit does nothing

    sendMessage(a.message, "demo");
    const ran = JSON.parse(runAppOnServer(a.other.id, a.other.name, JSON.stringify(a.other.args), true));

    const refused = new Session(a.system, "demo", a.password + "-wrong");
    let unreachable = "no error";
    try {
      new Session(a.unreachable, "demo", a.password);
    } catch (e) {
      unreachable = e instanceof Error ? e.message : typeof e;
    }
    const second = new Session(a.system, "demo", a.password);
    const context = new SessionContext(second);
    try {
      schedulerCheck();
    } finally {
      context.close();
    }
    context.close(); // the second close does nothing

    return {
      found: names(found, (c) => c.name),
      aliased: { cls: aliased[0].constructor.name, titles: names(aliased, (c) => c.title) },
      joined: {
        cls: joined[0].constructor.name,
        rows: names(joined, (r) => `${r.orderName}/${r.customerName}`),
      },
      sql: { cls: sql[0].constructor.name, names: names(sql, (r) => r.nAME) },
      renamed: customer.name,
      ran,
      refused: refused.isValid,
      unreachable,
      second: second.isValid,
      lists: {
        classes: [found, aliased, joined, sql].map((list) => list.constructor.name),
        ownClass: found instanceof Customers,
        filtered: found.filter((c) => c.name.startsWith("Ada")).length,
      },
    };
  }
}
