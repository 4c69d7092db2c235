// Script code of an application against the generated declarations: what must compile and,
// marked as expected errors, what must not.
import { Invoice, Invoices } from "class:Invoice";
import { Customer } from "class:Customer";
import { SpecialItem, SpecialItems } from "class:SpecialItem";
import { InvoiceLog } from "class:InvoiceLog";
import { App as ImportedApp } from "class:App";

const invoice = new Invoice();
const no: string = invoice.no;
invoice.no = "A-1";
const paid: boolean = invoice.paid;
invoice.paid = !paid;
const total: number = invoice.total;
const created: Date = invoice.createdOn;
const scan: any = invoice.scan;
const customer: Customer = invoice.customer;
invoice.customer = customer;
const agent: string = invoice.agent;
const id: string = invoice.id;
// @ts-expect-error the id is written by the server
invoice.id = "0";
// @ts-expect-error so is the creation time
invoice.createdOn = new Date();
// @ts-expect-error total is read-only
invoice.total = 1;

const name: string = invoice.customer.name;
const lookupField = Invoice.customer;
const nameField = lookupField.name.as("n");
const firstItem = invoice.items.first();
const special = new SpecialItem();
const position: number = special.position;
const size: number = special.size;

const all: Invoices = Invoice.select("no", Invoice.no);
const open = all.filter((r) => !r.paid).map((r) => r.no);
const ordered: Invoices = Invoice.orderBy("no", SortOrder.Desc).select();
// Indexing a list gives its own record class, as find and for ... of do.
const firstOfAll: Invoice = all[0];
const found: Invoice = all.find((r) => r.paid);
firstOfAll.no = found.no;
const specials = new SpecialItems();
const firstSpecial: SpecialItem = specials[0];
const specialSize: number = firstSpecial.size;
for (const r of all) r.no = r.no + "/" + firstItem.position + nameField.fieldIndex + open.length + ordered.length;
async function pick(): Promise<Invoice> {
  return await Invoice.search(Invoice.where("no", WhereOperator.Equal, no));
}

const app = new ImportedApp({ in: "x" });
const sameApp: App = app;
const title: string = sameApp.title;
const user = new User();
const group: Grantee = user;
const granted: Grantees = Grantee.select();
const document = new Document();
const holder: User = document.holder;
const log = new InvoiceLog();
const logged: string = log.action;

export { specialSize, total, created, scan, agent, id, position, size, pick, title, group, granted, holder, logged };
