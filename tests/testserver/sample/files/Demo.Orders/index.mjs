// Opens the order it is given through an item's lookup of its order, walks the order's items
// by length and index, gives the order the other customer (a record read through another
// order's lookup), adds an item and saves the order once: the order and its new item go to
// the server in one transaction. Then it sorts the items by name, sorts them so that each
// comes after the item it names, and keeps two of them in a record array.
import { Order, Orders as OrderList } from "class:Order";
import { OrderItems } from "class:OrderItem";

export class Orders extends App {
  async run() {
    const probe = new OrderItems().add();
    probe.order = this.args.order;
    const order = probe.order;
    const items = order.items;
    const walked = [];
    for (let i = 0; i < items.length; i++) walked.push(items[i].name);

    const other = new OrderList().add();
    other.customer = this.args.customer;
    const before = order.customer.name;
    order.customer = other.customer;

    const added = items.add();
    added.name = this.args.item;
    added.after = "Butter";
    order.save();

    items.sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
    const sorted = [];
    for (let i = 0; i < items.length; i++) sorted.push(items[i].name);
    items.topologicalSort((r) => {
      const deps = [];
      for (let i = 0; i < items.length; i++) if (items[i].name === r.after) deps.push(items[i]);
      return deps;
    });
    const ordered = [];
    for (let i = 0; i < items.length; i++) ordered.push(items[i].name);

    const kept = new __record_array(2);
    kept[0] = items[0];
    kept[kept.length] = order;
    return {
      walked,
      customer: { before, after: order.customer.name },
      addedTo: added.order.name,
      sorted,
      ordered,
      kept: [kept.length, kept[0].name, kept[1] == null, kept[2].name, kept[5] == null, [...kept].length],
      isOrder: order instanceof Order,
    };
  }
}
