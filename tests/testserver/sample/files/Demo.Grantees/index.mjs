// Reads the members of the administrators' group in their order, asks whether the logged
// user is one of the administrators by the group's name, resets the password of the member
// it is given (the logged user is an administrator) and names the fixed groups.
export class Grantees extends App {
  async run() {
    const admins = Grantee.admin.members;
    const members = [];
    let self = null;
    let member = null;
    for (let i = 0; i < admins.length; i++) {
      const grantee = admins[i];
      members.push(grantee.name);
      if (grantee.name === "demo") self = grantee;
      if (grantee.name === this.args.member) member = grantee;
    }
    if (!member) throw `${this.args.member} is no administrator`;
    member.resetPassword(this.args.password);
    return {
      members,
      demoIsAdmin: self !== null && self.isMemberOf("admin"),
      everyone: Grantee.everyone.name,
      adminIsOneObject: Grantee.admin === Grantee.admin,
    };
  }
}
