// The application of index.ts written as JavaScript, its types in JSDoc comments, for the
// compiler's check with --allowJs --checkJs (the README's second line).
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { Customer } from "class:Customer";

export class Report extends App {
  /** @returns {Promise<object>} */
  async run() {
    /** @type {import("class:Customer").Customers} */
    const customers = await Customer.selectAsync();
    const first = customers[0];
    /** @type {import("class:Order").Order} */
    // @ts-expect-error an element of the customers is a customer, not an order
    const order = customers[1];
    const same = customers.find((c) => c.id === first.id);
    /** @type {string[]} */
    const names = [];
    for (const c of customers) names.push(c.name);
    const folder = process.env.HOME ?? process.cwd();
    const text = readFileSync(join(folder, "args.json"), "utf8");
    const timer = setTimeout(() => console.log("late"), 10);
    clearTimeout(timer);
    return { first: first.id, same: same.name, names, size: text.length, pid: process.pid, args: this.args, order };
  }
}
