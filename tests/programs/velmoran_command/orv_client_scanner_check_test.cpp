// The client object's check of the scanner module "node-twain" over a session logged in to the
// sample system, with its script engine and context: the module download asked for it first, then the module's
// header below the applications root, missing, unpatched or patched; a download that raises
// passes its error on.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "client/session/session_fixture.h"
#include "common/services/environment.h"
#include "communication/served_session.h"
#include "platform/main_thread_queue.h"
#include "platform/utf_codec.h"
#include "programs/velmoran_command/orv_client.h"
#include "programs/velmoran_command/session_creator.h"
#include "support/main_thread_reset.h"
#include "support/temp_env.h"
#include "testserver/sample_system.h"
#include "testserver/test_server.h"

using namespace velmoran;
using namespace velmoran::testserver;
namespace fs = std::filesystem;

namespace {

// Given to the sample system when it is loaded and used again for the login, so both have to stay
// the same constant.
constexpr const char kPassword[] = "scanner-check-password";
constexpr const char kMissing[] = "node-twain module is missing";
constexpr const char kNotPatched[] =
    "node-twain module is not patched. Please, publish 'closeDataSource()' method to "
    "node_modules/node-twain/src/TwainSDK.h";
constexpr const char kNotOnServer[] =
    "Cannot import node-twain. Module node-twain does not exist in the system. Double-click to find the module in "
    "NPM registry.";

// Keeps a test server, a client logged in to it and a list of what the client reported. The
// folders of the base class are set up first and taken down last, since the module's header is
// looked for below them.
class OrvClientScannerCheck : public test::SessionFolders {
protected:
  void SetUp() override {
    SessionFolders::SetUp();
    MainThreadQueue::SetMainThread();
    LoadSample(fServer, {kPassword});
    // The session factory connects to the fixture's server, and the callback turns each error into
    // one line, the kind, a colon and the text, such as "2: node-twain module is missing".
    fClient = std::make_unique<TOrvClient>(
        [this] { return test::NewServedSession(fServer); },
        [this](TErrorData* data) {
          const char16_t* text = VELMORAN_V8_RECORD_GET(data, _error);
          fReports.push_back(std::to_string(VELMORAN_V8_RECORD_GET(data, _kind)) + ": " +
                             Utf16ToUtf8(text ? std::u16string(text) : std::u16string()));
        },
        ProgramServices({}, ReadCommandLine({})));
    // An assertion, because nothing after it makes sense without a login: the engine and the
    // context are created on the logged-in client.
    ASSERT_TRUE(fClient->Login("127.0.0.1:" + std::to_string(fServer.Port()), kSampleUser, kPassword,
                               kCommandApplicationType, false));
    fClient->JSEngineCreate();
    fClient->JSContextCreate(false);
    // Drops whatever the login and the script engine reported, so a test sees only its own
    // reports.
    fReports.clear();
  }
  void TearDown() override {
    fClient.reset();
    MainThreadQueue::Drain();
    velmoran::testing::ResetMainThread();
    SessionFolders::TearDown();
  }
  // The path is joined without a separator, so AppsRootDir() has to end with one.
  std::string Header() const { return Environment().AppsRootDir() + "node_modules/node-twain/src/TwainSDK.h"; }

  // The options must be complete before the server is constructed, hence the lambda that is called
  // in place.
  TestServer fServer{[] {
    ServerOptions options;
    options.store = true;
    return options;
  }()};
  // Declared after the server, so it is destroyed before it.
  std::unique_ptr<TOrvClient> fClient;
  std::vector<std::string> fReports;
};

// The server has no such module in any of the cases, so the first report is the same throughout;
// what follows depends on the header alone. The two headers differ only in the method name, and
// closeDataSource is the one that silences the second report.
TEST_F(OrvClientScannerCheck, TheModulesHeaderIsMissingUnpatchedOrPatched) {
  const struct {
    const char* what;
    const char* header;  // null: no file
    std::vector<std::string> reports;
  } cases[] = {
      {"no module", nullptr, {std::string("2: ") + kNotOnServer, std::string("2: ") + kMissing}},
      {"not patched", "class TwainSDK {\n  void openDataSource();\n};\n",
       {std::string("2: ") + kNotOnServer, std::string("2: ") + kNotPatched}},
      {"patched", "class TwainSDK {\n  void closeDataSource();\n};\n", {std::string("2: ") + kNotOnServer}},
  };
  // The order of the cases matters: the header written by one case stays for the next, so the case
  // without a file has to come first.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.header) {
      fs::create_directories(fs::path(Header()).parent_path());
      velmoran::testing::WriteFileText(Header(), c.header);
    }
    fReports.clear();
    // Requests add up over the cases and the login, so only growth from this count proves that
    // this check asked the server.
    const size_t before = fServer.Requests().size();
    fClient->JSCheck();
    EXPECT_EQ(fReports, c.reports);
    // The download asked the server for the module.
    EXPECT_GT(fServer.Requests().size(), before);
  }
}

// A failed read is told apart from a module that is not there: the latter is reported and the
// check goes on to the header, the former leaves JSCheck as an exception.
TEST_F(OrvClientScannerCheck, ADownloadThatRaisesPassesItsErrorOn) {
  fServer.SetReply("/record/read",
                  test::JsonReply(TestServer::ErrorResponseJson("EServerError", "RecordsRead", "1", "store offline")));
  try {
    fClient->JSCheck();
    FAIL() << "nothing raised";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("store offline"), std::string::npos) << e.what();
  }
  // The error travels only by the exception; the callback hears nothing, not even that the module
  // is missing.
  EXPECT_EQ(fReports, std::vector<std::string>{}) << "the header is not looked at";
}

}  // namespace
