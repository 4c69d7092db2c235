// Shows what an application sees of its process and of its arguments: the two variables
// that may hold secrets of the login, whether the environment can be read at all, and
// every argument by name.
export class Environment extends App {
  async run() {
    const env = globalThis.process?.env ?? {};
    const args = {};
    for (const name of Object.keys(this.args)) args[name] = this.args[name];
    return {
      seesEnvironment: typeof env.HOME === "string",
      password: env.VELMORAN_PASSWORD ?? null,
      openAIToken: env.VELMORAN_OPENAI_TOKEN ?? null,
      args,
    };
  }
}
