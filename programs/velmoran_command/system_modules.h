// Copying the node modules that come with the program into the applications folder, where
// applications import them from.
//
// Threads: the folders are listed on the calling thread; the copying runs on the thread
// returned, which the caller joins.
#pragma once

#include <functional>
#include <string>
#include <thread>

namespace velmoran {

using TModuleProgressCallback = std::function<void(const std::string& module)>;
using TModulesDoneCallback = std::function<void()>;

// For every folder directly below `source` (a module) whose namesake below `target` does
// not exist yet, in the order listed: `progress` with the module's name, then a copy with
// all its content, made in a temporary sibling and renamed into place when complete, so
// that a module appears whole or not at all. Then `done`. A module whose folder exists,
// complete or not, is never copied again. Listing errors raise here; a module that fails
// to copy is logged and left out. The callbacks run on the returned thread.
std::thread CopyMissingModules(const std::string& source, const std::string& target,
                               TModuleProgressCallback progress, TModulesDoneCallback done);

}  // namespace velmoran
