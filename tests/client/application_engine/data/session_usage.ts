// Script code against the declarations of the session classes and the global functions
// of server services.
const second: Session = new Session("host:8090", "demo", "secret");
const valid: boolean = second.isValid;
const context: SessionContext = new SessionContext(second);
context.close();
const scope: TransactionScope = new TransactionScope();
scope.commit();
scope.rollback();
sendMessage("to all");
sendMessage("to one", "demo", "PC1");
restartServer();
schedulerCheck();
const ran: string = runAppOnServer("id", "Demo.Hello", "{}", valid);
export { ran };
