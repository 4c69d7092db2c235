// Works with records of the system classes that queries find: the applications read by
// App.selectAsync answer their names and one of them (the one it is given) becomes the base
// of a new application; the grantee it is given, found among the grantees read by
// Grantee.selectAsync, receives the rights it is given on that application's record. Last,
// the application record makes an instance of itself and runs it with arguments that hand it
// what was found here as "count", and values to sum; its result is the run's.
export class SystemRecords extends App {
  async run() {
    const a = this.args;
    const apps = await App.selectAsync();
    let app = null;
    for (let i = 0; i < apps.length; i++) if (apps[i].name === a.application) app = apps[i];
    if (!app) throw `no application ${a.application}`;
    const derived = new App();
    derived.base = app;

    const grantees = await Grantee.selectAsync();
    let grantee = null;
    for (let i = 0; i < grantees.length; i++) if (grantees[i].name === a.grantee) grantee = grantees[i];
    if (!grantee) throw `no grantee ${a.grantee}`;
    app.grantRights(grantee, a.rights, []);

    const args = new AppArguments();
    args.values = [1, 2, 3];
    args.count = {
      apps: apps.constructor.name,
      app: { name: app.name, isApp: app instanceof App },
      base: derived.base.name,
      grantees: grantees.constructor.name,
      grantee: { name: grantee.name, isGrantee: grantee instanceof Grantee },
    };
    const instance = await app.newInstanceAsync(args);
    return await instance.run();
  }
}
