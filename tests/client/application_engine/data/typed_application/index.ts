// An application of the sample system written in TypeScript, with what ordinary application
// code uses: a data class's list (indexed, searched, iterated), its arguments, the node:
// modules, process, the console and a timer.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { Customer, Customers } from "class:Customer";
import { Order } from "class:Order";

export class Report extends App {
  async run(): Promise<object> {
    const customers: Customers = await Customer.selectAsync();
    const first: Customer = customers[0];
    // @ts-expect-error an element of the customers is a customer, not an order
    const order: Order = customers[1];
    const same: Customer = customers.find((c) => c.id === first.id);
    const names: string[] = [];
    for (const c of customers) names.push(c.name);
    const folder: string = process.env.HOME ?? process.cwd();
    const text: string = readFileSync(join(folder, "args.json"), "utf8");
    const timer = setTimeout(() => console.log("late"), 10);
    clearTimeout(timer);
    return { first: first.id, same: same.name, names, size: text.length, pid: process.pid, args: this.args, order };
  }
}
