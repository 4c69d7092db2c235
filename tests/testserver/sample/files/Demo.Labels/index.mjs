// Shows the labels of the fields of the sample's order class in the session's language.
import { Order } from "class:Order";

export class Labels extends App {
  async run() {
    return {
      fields: [Order.id.fieldLabel, Order.name.fieldLabel, Order.customer.fieldLabel],
    };
  }
}
