// Reads what the environment tells a script (the system, the languages, the folders, the
// theme, the credentials it may see, the certificates of the user and their groups), lists
// the session's users and storages, starts a program with its arguments each as one argv
// entry, and writes a desktop shortcut into the folder given as the argument "shortcuts".
export class Env extends App {
  async run() {
    const refused = (make) => {
      try {
        make();
        return "";
      } catch (e) {
        return e.message;
      }
    };
    const names = (list) => {
      const out = [];
      for (let i = 0; i < list.length; i++) out.push(list[i].name);
      return out.sort();
    };
    const languages = env.languages;
    const german = languages.find((l) => l.code === "de");
    const shortcut = os.createShortcut(this.args.shortcuts, "Tool.exe", "/usr/bin/printf",
                                       '"%s|%s" "two words" it\'s');
    return {
      systemName: env.systemName,
      languages: { many: languages.length > 50, german: german ? german.name : null },
      rootDir: env.rootDir.endsWith("/") && env.workspace + "/" === env.rootDir,
      user: env.user.name,
      password: env.password,
      token: env.logintoken.length > 0,
      modes: [env.isCommandMode, env.isDeveloperMode, env.isDebuggerMode],
      theme: [env.isLightTheme, env.isDarkTheme, env.isSystemTheme],
      args: env.args.shortcuts === this.args.shortcuts,
      loggedUsers: env.loggedUsers.length,
      unlock: refused(() => env.unlockRecord("'); os.halt(); ('")),
      users: names(management.users),
      groups: names(management.groups),
      storages: names(management.storages),
      exec: os.exec("/bin/true") > 32,
      execWithArgs: os.exec("/bin/sh", "-c", "exit 0", "a b", "it's") > 32,
      missing: os.exec("/no/such/program"),
      lastError: os.lastError,
      shortcut,
      constructors: [refused(() => new OS()), refused(() => new Environment()), refused(() => new Management())],
      certificates: env.certificates.map((c) => `${c.id}:${c.name}:${c instanceof __Record}`).sort(),
    };
  }
}
