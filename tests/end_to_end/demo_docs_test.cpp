// The sample application Demo.Docs run by the program: a protected zip archive that unzip
// opens with the password, a customer exported to a folder whose "attributes.json" is valid
// JSON and imported into a new customer (which takes the system fields, the ID too), the customer locked and unlocked on the server,
// its change log, a record field object, and a file of the application record converted
// by the sample converter module; signing it is refused while it is not checked out. Then a
// contract of the run's own: a file added and saved, the contract checked out, the file
// replaced and signed by the sample signer (its detached signature checked with openssl),
// an archive entry extracted into the contract, the contract checked in, exported with its
// files and its versions listed.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>

#include "end_to_end/sample_run.h"
#include "support/temp_env.h"
#include "testserver/request_params.h"
#include "testserver/sample_system.h"
#include "testserver/test_server.h"

using namespace velmoran;
using namespace velmoran::testserver;

namespace {

constexpr const char kPassword[] = "docs-run-password";

int Shell(const std::string& command, std::string* output = nullptr) {
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return -1;
  std::string text;
  char buffer[4096];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
  const int status = pclose(pipe);
  if (output) *output = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

TEST(DemoDocs, ZipExportLockAndConvert) {
#ifndef VELMORAN_END_TO_END
  GTEST_SKIP() << "runs past the login are off: configure with -DVELMORAN_END_TO_END=ON";
#endif
  const auto server = test::StartSampleServer({kPassword, false});
  const auto run = test::NewAppRun();
  const std::string work = run->home / "work";
  std::filesystem::create_directories(work);
  std::string output;
  // The key of the memo that serves as certificate; openssl checks the signature with it.
  ASSERT_EQ(Shell("openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out " + Quote(work + "/key"),
                  &output),
            0)
      << output;
  test::RunSampleApp(*run, *server, kPassword, "Demo.Docs",
                     std::string(R"({"dir":")") + work + R"(","customer":"C1"})");
  test::ExpectEnded(*run, 0);
  EXPECT_EQ(run->Result(),
            "\xEF\xBB\xBF"
            R"({"names":["a.txt","c.txt","hi.bin","sub/b.txt"],"extracted":"gamma",)"
            R"("copied":{"name":"Ada Lovelace","isNew":true,"sameId":true},"locked":true,"unlocked":false,)"
            R"("changes":0,"field":{"name":"name","dbName":"NAME","value":"Ada Lovelace"},"missingField":true,)"
            R"("notes":{"icon":"file.txt","isFolder":false,"container":true},)"
            R"("converted":"FIRST LINE OF THE NOTES\nSECOND LINE\n","canSign":true,)"
            R"("signRefusal":"Check out the document before signing!",)"
            R"("contract":{"added":"draft.txt","checkedOut":true,"modified":true,"signed":true,"filesChanged":true,)"
            R"("checkedOutBy":"demo","fileCount":2,"savedByCheckIn":false,"checkedIn":true,"versionCreator":"demo",)"
            R"("number":"1.1","versions":["1.1"]}})");

  // The detached signature of the signed text verifies with the key's public half.
  EXPECT_EQ(velmoran::testing::ReadFileText(work + "/signed.txt"), "final text");
  ASSERT_EQ(Shell("openssl pkey -in " + Quote(work + "/key") + " -pubout -out " + Quote(work + "/key.pub"), &output),
            0)
      << output;
  EXPECT_EQ(Shell("openssl dgst -sha256 -verify " + Quote(work + "/key.pub") + " -signature " +
                      Quote(work + "/signed.sig") + " " + Quote(work + "/signed.txt"),
                  &output),
            0)
      << output;
  EXPECT_NE(output.find("Verified OK"), std::string::npos) << output;

  // unzip opens the archive with the password; the entries added under it need it.
  const std::string out = work + "/unzipped";
  ASSERT_EQ(Shell("unzip -q -o -P pw " + Quote(work + "/archive.zip") + " -d " + Quote(out), &output), 0) << output;
  EXPECT_EQ(velmoran::testing::ReadFileText(out + "/c.txt"), "gamma");
  EXPECT_EQ(velmoran::testing::ReadFileText(out + "/hi.bin"), "hi");
  EXPECT_EQ(velmoran::testing::ReadFileText(out + "/sub/b.txt"), "beta");
  EXPECT_NE(Shell("unzip -q -o -P wrong " + Quote(work + "/archive.zip") + " c.txt -d " + Quote(work + "/bad"), &output),
            0);
  EXPECT_EQ(velmoran::testing::ReadFileText(work + "/all/sub/b.txt"), "beta");

  // The contract's export holds its files: the index and each file's content, the entry
  // extracted from the archive among them.
  ASSERT_EQ(Shell("python3 -m json.tool " + Quote(work + "/contract/files.json"), &output), 0) << output;
  EXPECT_NE(output.find("\"sub/b.txt\""), std::string::npos) << output;
  EXPECT_EQ(velmoran::testing::ReadFileText(work + "/contract/files/draft.txt"), "final text");
  EXPECT_EQ(velmoran::testing::ReadFileText(work + "/contract/files/sub/b.txt"), "beta");

  ASSERT_EQ(Shell("python3 -m json.tool " + Quote(work + "/export/attributes.json"), &output), 0) << output;
  EXPECT_NE(output.find("\"Ada Lovelace\""), std::string::npos) << output;

  int locks = 0, unlocks = 0, checkOuts = 0, checkedInBySave = 0;
  for (const RequestRecord& request : server->Requests()) {
    locks += request.path == "/record/lock";
    unlocks += request.path == "/record/unlock";
    checkOuts += request.path == "/document/checkout";
    checkedInBySave += request.path == "/document/edit";
  }
  EXPECT_EQ(locks, 1);
  EXPECT_EQ(unlocks, 1);
  EXPECT_EQ(checkOuts, 1);
  EXPECT_EQ(checkedInBySave, 1);
}

}  // namespace
