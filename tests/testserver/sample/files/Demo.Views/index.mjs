// A page of the application without a display: it registers the running instance, lists
// itself on the application, refuses to close once through its close handler, shows itself
// modally until it is closed, and the application then closes with a second page open.
// Meanwhile a Timer ticks three times with itself as `this` and is cleared, after which it
// cannot be started again; the application's part (a record read from the server) names the
// user who made it, changed it and owns it, while the running instance names nobody.
class Page extends TopmostView {
  constructor(app) {
    super("Demo.Views.Page", app);
  }
}

const tick = () => new Promise((resolve) => setTimeout(resolve, 5));

export class Views extends App {
  async run() {
    const page = new Page(this);
    const result = {};
    // The list of running instances comes with the application class's instance list.
    result.instances = Views.instances.filter((app) => app === this).length;
    result.views = this.views.length;
    result.samePage = this.views[0] === page;
    result.caption = page.caption;
    result.parentIsApp = page.parent === this;
    result.hwnd = page.hwnd;
    result.tabOrder = page.tabOrder;

    // Closing refused by the close handler: the page stays.
    let asked = 0;
    page.close((e) => {
      asked += 1;
      e.cancel = true;
    });
    page.dispose();
    await tick();
    result.refused = { asked, views: this.views.length };
    page.close();

    // Shown modally: pending until the page closes.
    let settled = false;
    const modal = page.showModal("OK", "Cancel").then(() => {
      settled = true;
    });
    await tick();
    result.pendingWhileOpen = !settled;
    page.dispose();
    await modal;
    result.settled = settled;
    result.viewsAfterClose = this.views.length;

    // A timer: three ticks, then cleared for good.
    const ticks = [];
    let timer;
    await new Promise((resolve, reject) => {
      timer = new Timer(20, function () {
        try {
          ticks.push(this === timer);
          if (ticks.length === 3) {
            this.clear();
            resolve();
          }
        } catch (e) {
          reject(e);
        }
      });
      timer.start();
    });
    result.ticks = ticks.length;
    result.timerAsThis = ticks.every((t) => t === true);
    try {
      timer.start();
      result.restart = "started";
    } catch (e) {
      result.restart = e.message;
    }

    // Who made the application: a running instance carries only the ID, name, label and
    // description of its record; its part, read from the server, names its users.
    const part = this.children.length > 0 ? this.children[0] : null;
    result.instanceCreator = this.creator ? this.creator.name : null;
    result.creator = part ? part.creator.name : null;
    result.modifier = part ? part.modifier.name : null;
    result.owner = part ? part.owner.name : null;

    result.confirm = ui.confirm("Proceed?");
    result.prompt = ui.prompt("Name?", "nobody") === undefined;

    // The application closes once its open page has closed.
    new Page(this);
    result.viewsBeforeAppClose = this.views.length;
    result.appClosed = await this.close();
    result.viewsAtEnd = this.views.length;
    return result;
  }
}
