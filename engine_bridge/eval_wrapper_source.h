// The script source that makes a context's eval wrapper and its ES module loader.
#pragma once

namespace velmoran::v8bridge {

// Run as a classic script in a context whose global "require" is set, it returns the eval
// wrapper function (code, filename).
extern const char* const kEvalWrapperSource;

}  // namespace velmoran::v8bridge
