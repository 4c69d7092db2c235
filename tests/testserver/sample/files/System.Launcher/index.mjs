// The generic application: imports the application that the argument "app" names, runs a
// new instance of it with the same arguments and resolves with that run's result.
export class Launcher extends App {
  async run() {
    const name = this.args.app;
    if (typeof name !== "string" || name === "")
      throw new Error("The argument \"app\" names no application to run.");
    const module = await import(`velmoran:${name}`);
    const Application = module[name.substring(name.lastIndexOf(".") + 1)];
    if (typeof Application !== "function")
      throw new Error(`The application ${name} exports no class of its name.`);
    return await new Application(this.args).run();
  }
}
