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
#include "client/documents/document_record_options.h"
#include "client/records/contracts/document_files_exchange.h"
#include "client/records/contracts/document_files_interface.h"
#include "client/session/session.h"
#include "client/session/session_cache_root.h"
#include "common/services/environment.h"
#include "communication/session_socket.h"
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

// A new session over its own TLS connection, logged in as "demo".
inline std::unique_ptr<TSession> SampleSession(const testserver::TestServer& server) {
  TTransportOptions o;
  o.caFile = server.CaFile();
  o.connectTimeoutMs = 10000;
  RefPtr<TClientSession> op(New<TClientSession>(o));
  // Its records have the document layer's files, as the program's have.
  TSessionServices services;
  AddDocumentFiles(services.records);
  auto session = std::make_unique<TSession>(RefPtr<ISession>(op.get()), nullptr, services);
  const bool loggedIn = session->Login("127.0.0.1:" + std::to_string(server.Port()), testserver::kSampleUser,
                                       kPackagePassword, kCommandApplicationType, false);
  EXPECT_TRUE(loggedIn);
  return session;
}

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
    RefPtr<IPackage> package = NewPackage(*session);
    return RefPtr<TPackage>(dynamic_cast<TPackage*>(package.get()));
  }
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
  std::unique_ptr<TSession> session;

private:
  velmoran::testing::TempDir fDir;
  std::string fSavedDefault, fSavedRoot;
};

}  // namespace velmoran::test
