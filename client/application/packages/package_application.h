// TPackageApplication: an application record read from a package folder. Its files are
// staged, while the package is installed, in
//   <applications root>/node_modules/$installing/<package name>/<NAME with "." as "/">/
// whatever the application's type (each part made safe for the file system, the whole kept
// below the staging folder of the package).
//
// Threads: one thread at a time, as its package.
#pragma once

#include <string>

#include "client/application/app/application.h"

namespace velmoran {

class TPackage;

class TPackageApplication : public TApplication {
public:
  // A record of "SYS$APP" of the package's session, in no list.
  explicit TPackageApplication(TPackage* package);

  RefPtr<TRecord> CreateRecord() override;
  // The staging folder above, with its final "/"; raises EPathConfinement or EClientError
  // for a package or application name that cannot name it.
  std::string CacheDir() override;
  TPackage* Package() const noexcept { return fPackage; }

private:
  TPackage* fPackage;  // not counted
};

}  // namespace velmoran
