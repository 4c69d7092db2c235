/*
 * Gives each application record of a package a staging folder of its own below that of the
 * package.
 */
#include "client/application/packages/package_application.h"

#include "client/application/packages/package.h"
#include "common/base/string_helpers.h"
#include "platform/confined_path.h"

namespace velmoran {

TPackageApplication::TPackageApplication(TPackage* package)
    : TApplication(package->Session(), nullptr, nullptr), fPackage(package) {}

RefPtr<TRecord> TPackageApplication::CreateRecord() { return New<TPackageApplication>(fPackage); }

std::string TPackageApplication::CacheDir() {
  std::string relative = GetName();
  // A NAME "crm.tools" becomes "crm/tools", so dotted names nest as folders; ConfinedPath then
  // checks the replaced form.
  for (char& c : relative)
    if (c == '.') c = '/';
  return ConfinedPath(TPackage::StagingFolder(fPackage->GetName()), AdjustForFileSystem(relative)) + "/";
}

}  // namespace velmoran
