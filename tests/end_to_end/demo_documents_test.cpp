// The sample application Demo.Documents run by the program: files added to new documents and
// saved ("/document/add" with the plan and the bytes), the upload of a class that compresses
// and enciphers checked with outside tools, and modules fetched stored compressed and linked.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/services/crypto.h"
#include "end_to_end/sample_run.h"
#include "support/temp_env.h"
#include "testserver/request_params.h"
#include "testserver/sample_system.h"
#include "testserver/test_server.h"

using namespace velmoran;
using namespace velmoran::testserver;

namespace {

constexpr const char kPassword[] = "sample-run-password";

std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  return hex;
}

// Runs a shell command; its exit code.
int Shell(const std::string& command) {
  const int status = std::system((command + " >/dev/null 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

}  // namespace

TEST(DemoDocuments, SavesFilesOfNewDocumentsAndRunsStoredForms) {
#ifndef VELMORAN_END_TO_END
  GTEST_SKIP() << "runs past the login are off: configure with -DVELMORAN_END_TO_END=ON";
#endif
  const auto server = test::StartSampleServer({kPassword, false});
  const auto run = test::NewAppRun();
  const std::string work = run->home / "work";
  std::filesystem::create_directories(work);
  const std::string memoFile = work + "/memo.txt";
  const std::string contractFile = work + "/contract.txt";
  velmoran::testing::WriteFileText(memoFile, "Remember the milk.\n");
  const std::string contractText = "The tenant pays on the first of every month.\n";
  velmoran::testing::WriteFileText(contractFile, contractText);
  test::RunSampleApp(*run, *server, kPassword, "Demo.Documents",
                     R"({"memo":"Milk","memoFile":")" + memoFile + R"(","contract":"Lease","contractFile":")" +
                         contractFile + R"("})");
  test::ExpectEnded(*run, 0);
  EXPECT_EQ(run->Result(),
            "\xEF\xBB\xBF"
            R"({"packed":"unpacked","linked":10,)"
            R"("refused":"Invalid parameter! DocumentFiles.Add(fileOrFilePath) method accepts only file path or )"
            R"(other file object as parameter."})");

  std::vector<RequestRecord> adds;
  for (const RequestRecord& request : server->Requests())
    if (request.path == "/document/add") adds.push_back(request);
  ASSERT_EQ(adds.size(), 2u);
  // The memo: its file as it is, and a file without content.
  EXPECT_EQ(TextParam(adds[0], "CLS"), "Memo");
  ASSERT_EQ(adds[0].data.size(), 1u);
  EXPECT_EQ(adds[0].data[0].bytes, "Remember the milk.\n");
  const std::string* planParam = Param(adds[0], "files");
  ASSERT_NE(planParam, nullptr);
  const std::string plan = *planParam;
  EXPECT_NE(plan.find(R"("fileName":"memo.txt")"), std::string::npos) << plan;
  EXPECT_NE(plan.find(R"("fileName":"empty note.txt")"), std::string::npos) << plan;

  // The contract: the uploaded bytes as kept by the server decipher and unzip.
  EXPECT_EQ(TextParam(adds[1], "CLS"), "Sealed");
  ASSERT_EQ(adds[1].data.size(), 1u);
  const std::string uploaded = work + "/uploaded.bin";
  velmoran::testing::WriteFileText(uploaded, adds[1].data[0].bytes);
  const std::string zip = work + "/uploaded.zip";
  ASSERT_EQ(Shell("openssl enc -d -aes-256-cbc -K " + Hex(FileKey()) + " -iv " + Hex(PasswordIV()) + " -in " +
                  Quoted(uploaded) + " -out " + Quoted(zip)),
            0);
  EXPECT_EQ(Shell("unzip -t " + Quoted(zip)), 0);
  const std::string unpacked = work + "/unpacked";
  ASSERT_EQ(Shell("unzip -o " + Quoted(zip) + " -d " + Quoted(unpacked)), 0);
  EXPECT_EQ(velmoran::testing::ReadFileText(unpacked + "/contract.txt"), contractText);

  // The server keeps the file rows with what the plan said.
  bool found = false;
  for (const StoredRow& row : server->StoredRecords(kFileClass)) {
    std::string name, flags;
    for (const auto& [field, value] : row) {
      if (field == "NAME") name = value;
      if (field == "FLAG") flags = value;
    }
    if (name == "\"contract.txt\"") {
      found = true;
      EXPECT_EQ(flags, "6") << "compressed and enciphered";
    }
  }
  EXPECT_TRUE(found);
}
