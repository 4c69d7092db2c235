// Stand-ins for the module loader's native half until its units are in this build: each
// raises, so that an import through them fails with a clear message.
#include <string>

#include "client/script_api/velmoran_modules.h"
#include "platform/exception.h"

namespace velmoran {

namespace {

[[noreturn]] void Unavailable(const std::string& member) {
  throw Exception("Velmoran." + member + " is not available in this build.");
}

}  // namespace

bool DownloadModule(TSession&, const std::string&, const std::string&, const std::string&, const std::string&,
                    Tv8JsObject*) {
  Unavailable("downloadModule");
}

bool LoadModule(TSession&, const std::string&, Tv8JsObject*) { Unavailable("loadModule"); }

bool DownloadDataClass(TSession&, const std::string&, const std::string&, Tv8JsObject*) {
  Unavailable("downloadDataClass");
}

}  // namespace velmoran
