// Reads the tables of the application class as the server reports them, once at once and
// once on the task pool; is refused the schema of a class without a working storage; and
// follows the lookup of the sample's order to its customer.
import { App as AppRecord } from "class:App";
import { Order } from "class:Order";

function describe(schema) {
  const tables = schema.__tables || [];
  const table = tables[0] || {};
  const fields = (table.__fields || []).map((f) => f.__name);
  return {
    supported: schema.__supported === true,
    tables: tables.length,
    table: table.__table,
    hasName: fields.indexOf("NAME") >= 0,
    keys: (table.__constraints || []).filter((c) => c.__isPrimaryKey).map((c) => c.__fieldName),
  };
}

export class Lookups extends App {
  async run() {
    const now = AppRecord.dataClass.schema();
    const later = await AppRecord.dataClass.schemaAsync();
    let refused = "";
    try {
      Order.dataClass.schema();
    } catch (e) {
      refused = e.message;
    }
    const orders = Order.where(Order.id, WhereOperator.Equal, this.args.order).select();
    const customer = orders.length > 0 ? orders[0].customer : null;
    return {
      schema: describe(now),
      same: JSON.stringify(now) === JSON.stringify(later),
      refused,
      customer: customer ? customer.name : null,
    };
  }
}
