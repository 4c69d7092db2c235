// The bootstrap loader: the script that every new context runs first. It installs the
// process's uncaught-exception and unhandled-rejection listeners, then module hooks through
// which applications import data classes ("class:"), applications and server modules
// ("velmoran:", "app:", "module:") and files under the applications root, and the globals
// require, unrequire and importFromCache.
//
// The hooks fetch what the specifiers name through the global script object Velmoran
// (downloadDataClass, downloadModule, loadModule); loadModule reads the script files under
// the applications root and the modules of data classes. The engine's new code cache of a
// module that loadModule marks (__keepCache) goes to the module cache keeper through a host
// function. The host functions stay in the loader's closure: the loader removes them from the
// global object before any other script runs. Files named by path specifiers ("./x",
// "../x", "/x", "file:") must lie inside the applications root; built-in modules and
// packages (bare specifiers) are loaded as the engine finds them.
//
// Threads: the loader's source is made on any thread; the module cache keeper is one
// process-wide atomic value, set by the program before the engine starts and read by the host
// function on the engine's thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine_bridge/v8_api.h"

namespace velmoran {

// A native function that the engine installs on every context's global object for the loader.
struct THostFunction {
  const char16_t* name;
  v8bridge::FunctionCallback callback;
};
const std::vector<THostFunction>& BootstrapHostFunctions();

// What keeps the engine's code cache of a module (the module's file path, the cache bytes):
// whether it was kept. One for the process, installed by the script interface; without one
// nothing is kept.
using TModuleCacheKeeper = bool (*)(const std::string& path, std::string_view cache);
void SetModuleCacheKeeper(TModuleCacheKeeper keeper) noexcept;

// The loader's source for an applications root (a folder path, with or without the trailing
// delimiter) and the script name it runs under (the root followed by "velmoran.js").
std::u16string BootstrapLoaderSource(const std::string& root_dir);
std::string BootstrapScriptName(const std::string& root_dir);

}  // namespace velmoran
