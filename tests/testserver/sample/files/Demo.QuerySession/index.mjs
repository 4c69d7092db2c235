// Renames the customer it is given inside a transaction scope and commits the scope; sends
// a message to the user "demo", runs another application on the server and reads its
// result; then logs in a second time (a refused login, a login to a server that does not
// answer, and one that succeeds) and asks the server's scheduler to check its jobs through
// the second session, inside a session context.
import { Orders } from "class:Order";

export class QuerySession extends App {
  async run() {
    const a = this.args;

    const scope = new TransactionScope();
    const probe = new Orders().add();
    probe.customer = a.customer;
    const customer = probe.customer;
    customer.name = a.name;
    customer.save();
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
    return { renamed: customer.name, ran, refused: refused.isValid, unreachable, second: second.isValid };
  }
}
