// The greeting for a name; no name greets the world.
import { hello } from "./text/words.mjs";

export function greet(name) {
  return `${hello}, ${name ?? "world"}!`;
}
