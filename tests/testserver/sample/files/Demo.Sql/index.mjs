// Runs an SQL statement with a parameter as the logged user, who is no administrator but
// whose own grantee record grants the right "sql"; a plain value among the parameters is
// refused with a word on what to do instead. Names the logged user and the groups it
// belongs to, which the login told the program.
export class Sql extends App {
  async run() {
    const refused = (run) => {
      try {
        run();
        return "";
      } catch (e) {
        return e instanceof Error ? e.message : String(e);
      }
    };
    const rows = executeSQL([], "select NAME from Customer", new Parameter("town", this.args.town));
    const names = [];
    for (let i = 0; i < rows.length; i++) names.push(rows[i].nAME);
    const groups = [];
    const memberOf = env.user.memberOf;
    for (let i = 0; i < memberOf.length; i++) groups.push(memberOf[i].name);
    return {
      names,
      plainValue: refused(() => executeSQL([], "select NAME from Customer", this.args.town)),
      user: env.user.name,
      label: env.user.label,
      administrator: env.user.isAdministrator,
      groups,
    };
  }
}
