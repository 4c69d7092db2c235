// What the package tests share: the test server's sample system (administrator "demo"), a
// session logged in to it over TLS with the document files installed, and a cache root and
// a package folder of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "client/application/packages/package.h"
#include "client/records/contracts/record_session.h"
#include "client/session/roles/caches_and_settings.h"
#include "client/session/roles/login_state.h"
#include "common/services/environment.h"
#include "support/owned_session.h"
#include "support/temp_env.h"
#include "testserver/sample_system.h"
#include "testserver/test_server.h"

namespace velmoran::test {

inline constexpr const char kPackagePassword[] = "package-secret";

inline std::unique_ptr<testserver::TestServer> StoringServer() {
  testserver::ServerOptions options;
  options.store = true;
  return std::make_unique<testserver::TestServer>(options);
}

// A session owned by a test, reached through its roles (CachesAndSettingsOf, LoginStateOf, ...).
using TSessionPtr = velmoran::testing::TOwnedSession;

// A new session over its own TLS connection, logged in as "demo".
TSessionPtr SampleSession(const testserver::TestServer& server);

class PackageTest : public ::testing::Test {
protected:
  void SetUp() override {
    TOrvEnvironment& env = Environment();
    fSavedDefault = env.CacheRootDirDefault();
    fSavedRoot = env.CacheRootDir();
    env.SetCacheRootDirDefault(fDir.path() + "/");
    env.SetCacheRootDir(fDir.path() + "/Velmoran/");
    server = StoringServer();
    testserver::LoadSample(*server, {kPackagePassword, false, true});
    session = SampleSession(*server);
  }
  void TearDown() override {
    session.reset();
    server.reset();
    TOrvEnvironment& env = Environment();
    env.SetCacheRootDirDefault(fSavedDefault);
    env.SetCacheRootDir(fSavedRoot);
  }

  RefPtr<TPackage> NewSamplePackage() {
    RefPtr<IPackage> package = NewPackage(Caches());
    return RefPtr<TPackage>(dynamic_cast<TPackage*>(package.get()));
  }
  // The session's caches and settings; its other roles through them (Caches().LoginState()).
  TSessionCachesAndSettings& Caches() { return CachesAndSettingsOf(*session); }
  // A folder of the test (made), for package folders.
  std::string Folder(const std::string& name) {
    const std::string path = fDir.path() + "/" + name;
    std::filesystem::create_directories(path);
    return path;
  }
  bool Exists(const std::string& path) const {
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
  }

  std::unique_ptr<testserver::TestServer> server;
  TSessionPtr session;

private:
  velmoran::testing::TempDir fDir;
  std::string fSavedDefault, fSavedRoot;
};

}  // namespace velmoran::test
