/*
 * Holds one fixed TypeScript text that tells the script compiler about the console, the timers and
 * queueMicrotask, and hands it out unchanged.
 */
#include "client/script_text/engine_globals_declarations.h"

namespace velmoran {

namespace {

// These lines declare types and create nothing at run time, so a function added here must really
// exist in the engine, or scripts compile and then fail when they call it. The clear functions
// also take a number because a timer converts to one through Symbol.toPrimitive. In a raw string
// the line breaks are part of the text.
constexpr std::string_view kEngineGlobals = R"(declare interface Console {
  assert(condition?: boolean, ...data: any[]): void;
  clear(): void;
  count(label?: string): void;
  countReset(label?: string): void;
  debug(...data: any[]): void;
  dir(item?: any, options?: any): void;
  dirxml(...data: any[]): void;
  error(...data: any[]): void;
  group(...label: any[]): void;
  groupCollapsed(...label: any[]): void;
  groupEnd(): void;
  info(...data: any[]): void;
  log(...data: any[]): void;
  table(tabularData?: any, properties?: string[]): void;
  time(label?: string): void;
  timeEnd(label?: string): void;
  timeLog(label?: string, ...data: any[]): void;
  trace(...data: any[]): void;
  warn(...data: any[]): void;
}
declare var console: Console;
declare interface EngineTimer {
  hasRef(): boolean;
  ref(): this;
  refresh(): this;
  unref(): this;
  [Symbol.toPrimitive](): number;
}
declare interface EngineImmediate {
  hasRef(): boolean;
  ref(): this;
  unref(): this;
}
declare function setTimeout(callback: (...args: any[]) => void, ms?: number, ...args: any[]): EngineTimer;
declare function clearTimeout(timer: EngineTimer | string | number | undefined): void;
declare function setInterval(callback: (...args: any[]) => void, ms?: number, ...args: any[]): EngineTimer;
declare function clearInterval(timer: EngineTimer | string | number | undefined): void;
declare function setImmediate(callback: (...args: any[]) => void, ...args: any[]): EngineImmediate;
declare function clearImmediate(immediate: EngineImmediate | undefined): void;
declare function queueMicrotask(callback: () => void): void;
)";

}  // namespace

// The view points at a literal with static lifetime, so callers may keep it without copying.
std::string_view EngineGlobalsDeclarations() { return kEngineGlobals; }

}  // namespace velmoran
