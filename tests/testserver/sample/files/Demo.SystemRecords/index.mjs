// Works with records of the system classes that queries find: the applications read by
// App.selectAsync answer their names, one of them (the one it is given) starts an instance
// of itself and becomes the base of a new application; the grantee it is given, found among
// the grantees read by Grantee.selectAsync, receives the rights it is given on the started
// application's record.
export class SystemRecords extends App {
  async run() {
    const a = this.args;
    const apps = await App.selectAsync();
    let app = null;
    for (let i = 0; i < apps.length; i++) if (apps[i].name === a.app) app = apps[i];
    if (!app) throw `no application ${a.app}`;
    const instance = app.newInstance(new AppArguments());
    const answer = await instance.run();
    const derived = new App();
    derived.base = app;

    const grantees = await Grantee.selectAsync();
    let grantee = null;
    for (let i = 0; i < grantees.length; i++) if (grantees[i].name === a.grantee) grantee = grantees[i];
    if (!grantee) throw `no grantee ${a.grantee}`;
    app.grantRights(grantee, a.rights, []);

    return {
      apps: apps.constructor.name,
      app: { cls: app.constructor.name, name: app.name, isApp: app instanceof App },
      instance: { cls: instance.constructor.name, answer },
      base: derived.base.name,
      grantees: grantees.constructor.name,
      grantee: { cls: grantee.constructor.name, name: grantee.name, isGrantee: grantee instanceof Grantee },
    };
  }
}
