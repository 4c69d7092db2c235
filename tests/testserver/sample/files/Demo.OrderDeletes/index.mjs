// Deletes two items of the order it is given and changes a third one that, behind the
// order's back, is gone from the server already: the order's save fails on that item and
// is rolled back, the two deletes with it. The item's change is cancelled and the order is
// saved again: the two deletes are sent again and stay done. An item named as edited is
// renamed before the first save: its edit, rolled back with it, is sent again too.
import { OrderItem, OrderItems } from "class:OrderItem";

export class OrderDeletes extends App {
  async run() {
    const probe = new OrderItems().add();
    probe.order = this.args.order;
    const order = probe.order;
    const items = order.items;
    const named = (name) => {
      for (let i = 0; i < items.length; i++) if (items[i].name === name) return items[i];
      return null;
    };
    const kept = named(this.args.changed);
    const [gone] = OrderItem.where(OrderItem.id, WhereOperator.Equal, kept.id).select();
    gone.delete();

    for (const name of this.args.deleted) named(name).delete();
    if (this.args.edited) {
      const edited = named(this.args.edited);
      edited.name = edited.name + "+";
    }
    kept.name = kept.name + "!";
    let refused = "";
    try {
      order.save();
    } catch (e) {
      refused = e instanceof Error ? e.message : String(e);
    }
    const changedAfterRefusal = order.isChanged;
    kept.cancel();
    order.save();
    return { refused: refused !== "", changedAfterRefusal, changedAfterSave: order.isChanged };
  }
}
