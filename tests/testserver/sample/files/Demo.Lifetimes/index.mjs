// Keeps what it read after letting go of where it came from, and uses it after the engine
// collected the rest: customers read under a second session whose context was closed and
// dropped, dropped unclosed, or kept, and whose Session object was dropped or kept (a
// second session stays usable while the script can still reach it, and is closed once it
// cannot); a customer of a dropped session used from a timer; and the files of a contract and
// of an application record whose records the script let go (a file then refuses what needs
// its record), beside a file whose record the script keeps; and the JSON of a contract's
// versions after the contract was collected.
import { Customer } from "class:Customer";
import { Contract } from "class:Contract";
import { App as AppRecord } from "class:App";

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Collects the garbage a few times, letting the engine's clean-up tasks run between.
async function collect() {
  for (let i = 0; i < 3; i++) {
    gc();
    await sleep(5);
  }
}

function outcome(work) {
  try {
    return work();
  } catch (e) {
    return "Error: " + (e instanceof Error ? e.message : String(e));
  }
}

function save(record) {
  return outcome(() => {
    record.name = record.name + "!";
    record.save();
    return "saved";
  });
}

export class Lifetimes extends App {
  async run() {
    const { system, password } = this.args;
    const second = () => new Session(system, "demo", password);
    const firstCustomer = () => Customer.orderBy(Customer.name).select()[0];

    // The context closed and dropped; the session only ever held by the context.
    let closed = new SessionContext(second());
    const fromClosed = firstCustomer();
    const listFromClosed = Customer.select();
    closed.close();
    closed = null;

    // The context dropped without a close: its session stays current until the engine
    // collects the context.
    let unclosed = new SessionContext(second());
    const fromUnclosed = firstCustomer();
    unclosed = null;
    await collect();

    // The context kept open (the session only held by it).
    const keptContext = new SessionContext(second());
    const fromKeptContext = firstCustomer();
    keptContext.close();
    globalThis.keptContext = keptContext;

    // The session kept, its context closed and dropped.
    const keptSession = second();
    let context = new SessionContext(keptSession);
    const fromKeptSession = firstCustomer();
    context.close();
    context = null;

    const contractFile = () => Contract.orderBy(Contract.name).select()[0].files[0];
    const appFile = () => AppRecord.where(AppRecord.name, WhereOperator.Equal, "Demo.Hello").select()[0].files[0];
    const droppedContractFile = contractFile();
    const droppedAppFile = appFile();
    const droppedVersions = Contract.orderBy(Contract.name).select()[0].versions;
    const keptContract = Contract.orderBy(Contract.name).select()[0];
    const keptFile = keptContract.files[0];

    await collect();

    const fromTimer = await new Promise((resolve) => setTimeout(() => resolve(save(fromClosed)), 0));
    return {
      closed: {
        name: typeof fromClosed.name,
        listed: listFromClosed.length > 0,
        saved: save(fromClosed),
        notes: outcome(() => fromClosed.notes.length),
        timer: fromTimer,
      },
      unclosed: save(fromUnclosed),
      keptContext: save(fromKeptContext),
      keptSession: [keptSession.isValid, save(fromKeptSession)],
      files: {
        contract: outcome(() => droppedContractFile.commands.length),
        contractJson: outcome(() => typeof JSON.stringify(droppedContractFile)),
        app: outcome(() => droppedAppFile.commands.length),
        kept: outcome(() => [keptFile.name, keptFile.commands.length >= 0]),
        versions: outcome(() => typeof JSON.stringify(droppedVersions)),
      },
    };
  }
}
