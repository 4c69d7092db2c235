// Queries the sample's customers and orders: the customers whose name contains "a", sorted
// by name and read on the task pool; the customer names under an alias of their own (a list
// of a temporary class derived from Customer); the orders joined with their customers (a
// read-only list of a temporary class made from the columns); and an SQL statement.
import { Customer } from "class:Customer";
import { Order } from "class:Order";

function names(list, read) {
  const out = [];
  for (let i = 0; i < list.length; i++) out.push(read(list[i]));
  return out;
}

export class Query extends App {
  async run() {
    const found = await Customer.where(Customer.name, WhereOperator.Containing, "a")
      .orderBy(Customer.name, SortOrder.Desc)
      .selectAsync();
    const aliased = Customer.orderBy(Customer.name).select(Customer.name.as("title"));
    const joined = Order.join(Customer)
      .on(Order.customer, Customer.id)
      .select(Order.name.as("orderName"), Customer.name.as("customerName"));
    const sql = executeSQL([], "select NAME from Customer");
    return {
      found: names(found, (c) => c.name),
      aliased: { cls: aliased[0].constructor.name, titles: names(aliased, (c) => c.title) },
      joined: {
        cls: joined[0].constructor.name,
        rows: names(joined, (r) => `${r.orderName}/${r.customerName}`),
      },
      sql: { cls: sql[0].constructor.name, names: names(sql, (r) => r.nAME) },
    };
  }
}
