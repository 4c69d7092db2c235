// A temporary folder as the environment's cache root for the life of the object; the
// previous root comes back afterwards.
#pragma once

#include <string>

#include "common/services/environment.h"
#include "support/temp_env.h"

namespace velmoran::testing {

class ScopedCacheRoot {
public:
  ScopedCacheRoot() : fPrevious(Environment().CacheRootDir()) { Environment().SetCacheRootDir(Root()); }
  ~ScopedCacheRoot() { Environment().SetCacheRootDir(fPrevious); }
  ScopedCacheRoot(const ScopedCacheRoot&) = delete;
  ScopedCacheRoot& operator=(const ScopedCacheRoot&) = delete;

  // The root with its trailing delimiter.
  std::string Root() const { return dir.path() + "/"; }

  TempDir dir;

private:
  std::string fPrevious;
};

}  // namespace velmoran::testing
