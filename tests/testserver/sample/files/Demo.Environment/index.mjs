// Shows what an application sees of its process and of its arguments: the two variables
// that may hold secrets of the login, whether the environment can be read at all, every
// argument by name, and what the process's own files in /proc show of its environment (the
// strings of VELMORAN_ variables) and of its command line.
import fs from "node:fs";

function procStrings(file) {
  try {
    return fs.readFileSync(file, "latin1").split("\0").filter((s) => s !== "");
  } catch (e) {
    return null;
  }
}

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
      procEnviron: (procStrings("/proc/self/environ") ?? []).filter((s) => s.startsWith("VELMORAN_")),
      procCmdline: procStrings("/proc/self/cmdline"),
    };
  }
}
