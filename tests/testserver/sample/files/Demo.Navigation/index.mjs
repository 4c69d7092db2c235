// Builds the application tree from the system's applications, finds Demo.Hello in it and
// double-clicks its node: Demo.Hello starts through the default launch script, and once it
// has run it heads the list of recently started applications. An application whose parent
// is not in the system sits under "Orphans", which only an administrator sees. A warning
// through the messages pane reaches the log with the script's call stack.
const kRecent = "System.Dashboard.recentApps";

function waitFor(test, tries = 500) {
  return new Promise((resolve) => {
    const poll = (left) => {
      const value = test();
      if (value || left <= 0) resolve(value);
      else setTimeout(() => poll(left - 1), 10);
    };
    poll(tries);
  });
}

export class Navigation extends App {
  async run() {
    const navigation = ui.navigation;
    ui.localStorage.setItem(kRecent, "Demo.Other#_#Demo.Hello");
    navigation.source = await App.selectAsync();

    const root = navigation.root;
    const hello = navigation.find("Demo.Hello");
    const orphans = navigation.find("Orphans");
    const stray = navigation.find("Demo.Navigation.Stray");
    const byComparer = navigation.findAll((node) => node.text === "Hello").length;

    let launched = 0;
    const before = hello.dblClick(() => ++launched);
    hello.dblClick(); // the handler runs instead of a launch
    const removed = hello.dblClick(false); // no handler again: the next double click launches

    hello.dblClick();
    hello.dblClick(); // ignored while the first launch is under way
    const recent = await waitFor(() => {
      const list = ui.localStorage.getItem(kRecent);
      return list && list.startsWith("Demo.Hello#_#") ? list : "";
    });

    ui.messages.addWarning("Navigation warns with its stack");
    return {
      root: root.app.name,
      hello: { text: hello.text, parent: hello.parent === root, childOfRoot: hello.isChildOf(root.app.name) },
      self: navigation.find(Navigation)?.app?.name ?? null,
      byComparer,
      orphans: orphans ? orphans.nodes.length : null,
      stray: stray ? stray.parent.text : null,
      handler: { before: before ?? null, runs: launched, removed: typeof removed },
      recent,
      panes: [ui.toolbar.visible, ui.menu.visible, ui.messages.visible, ui.status.visible],
    };
  }
}
