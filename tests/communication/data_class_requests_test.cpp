// The data-class requests beyond their catalogue rows: what is left out when not wanted or
// not given, the frames a plan's upload gives, and the required arguments.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "common/model/class_definition.h"
#include "common/model/data_interface.h"
#include "common/model/file_transfer.h"
#include "common/model/parameters.h"
#include "communication/served_session.h"
#include "support/fake_data_class.h"

using namespace velmoran;
using namespace velmoran::test;
using testserver::TestServer;

namespace {

// Each call makes a new object. The temporary it returns lives until the end of the full
// expression, so the raw pointer from get() is valid for the whole request call.
RefPtr<IDataClass> Orders() { return RefPtr<IDataClass>(New<TFakeDataClass>("ORDERS")); }
RefPtr<IStorage> Main() { return RefPtr<IStorage>(New<TTestStorage>("MAIN")); }

class DataClassRequests : public ::testing::Test {
protected:
  // Each test gets its own server and session, logged in by SetUp. The login does not show among
  // served.Requests(): the last test expects that list to be empty.
  TServedSession served;
  TClientSession& session() { return *served.session; }
  void SetUp() override { served.Login(); }
};

TEST_F(DataClassRequests, AttachWithoutMessagesReadsNone) {
  served.server.SetReply("/classstorage/attach", AnswerReply(""));
  EXPECT_EQ(session().DataClassStorageAttach(Orders().get(), Main().get(), false, true, nullptr), nullptr)
      << "no \"STATEMSGS\" asked for, no \"VERIFY\" reported";
}

TEST_F(DataClassRequests, AStateThatIsNoBooleanCountsAsFalse) {
  // The values are JSON text. The string "true" counts as true, while the string "yes" and the
  // number 1 both count as false, without an error.
  for (const char* state : {"\"yes\"", "\"true\"", "1"}) {
    SCOPED_TRACE(state);
    served.server.SetReply("/classstorage/detach", AnswerReply(TestServer::Result("STATE", state)));
    const bool expected = std::string(state) == "\"true\"";
    EXPECT_EQ(session().DataClassStorageDetach(Orders().get(), Main().get(), false, nullptr), expected);
  }
}

TEST_F(DataClassRequests, MessagesReadBeforeAMissingResultStayWithTheCaller) {
  // The reply has the messages but no STATE, so the call raises after it has read the messages.
  // The caller's array is then already replaced, "old" giving way to "m1"; after an exception it
  // does not hold its former content.
  served.server.SetReply("/classstorage/detach", AnswerReply(TestServer::Result("STATEMSGS", R"(["m1"])")));
  TStringArray messages = {"old"};
  EXPECT_THROW(session().DataClassStorageDetach(Orders().get(), Main().get(), false, &messages), Exception);
  EXPECT_EQ(messages, TStringArray{"m1"});
}

TEST_F(DataClassRequests, AnUploadGivesFramesOnlyToInsertsAndUpdatesWithAFile) {
  const auto dir = std::filesystem::temp_directory_path();
  // The process id keeps test runs going on at the same time from sharing files.
  const std::string unique = "velmoran_upload_" + std::to_string(::getpid());
  const std::string first = (dir / (unique + "_first")).string(), last = (dir / (unique + "_last")).string();
  // The unnamed stream is closed at the end of the statement, so the content is on disk before the
  // upload reads it.
  std::ofstream(first, std::ios::binary) << "one";
  std::ofstream(last, std::ios::binary) << "two";
  RefPtr<TFileTransfer> plan(New<TFileTransfer>());
  // Of the five entries only the first and the fourth give a frame. The delete needs no content,
  // the first update has no path, and "Insert" with a capital is not the action "insert".
  const std::vector<std::pair<const char*, std::string>> entries = {
      {"insert", first}, {"delete", first}, {"update", ""}, {"update", last}, {"Insert", first}};
  for (const auto& [action, path] : entries) plan->AddFile("F", "F", "", "", 0, 0, "", 0, 0, action, path, {}, "", "");
  // The server answers with an empty plan, which replaces the entries of the caller's plan; that
  // is why its count is 0 at the end.
  served.server.SetReply("/dataclass/add", AnswerReply(TestServer::Result("files", TestServer::Quote("[]"))));
  session().DataClassAdd(nullptr, "C1", nullptr, nullptr, nullptr, nullptr, plan.get(), nullptr);

  const auto sent = served.Last();
  ASSERT_EQ(sent.data.size(), 2u);
  EXPECT_EQ(sent.data[0].bytes, "one");
  EXPECT_EQ(sent.data[1].bytes, "two");
  EXPECT_TRUE(sent.data[0].encoded);
  EXPECT_EQ(sent.data[0].type, "file");
  ASSERT_FALSE(sent.params.empty());
  EXPECT_EQ(sent.params.back().name, "files") << "the plan goes last";
  // The plan as sent: its text, read back through a parameter list.
  RefPtr<TParameters> files(New<TParameters>());
  // The value is still JSON text with quotes and escapes. Put into a list of one parameter, it is
  // decoded by the parameter reader before the plan parses it.
  files->FromString("[" + TestServer::Result("files", sent.params.back().value) + "]");
  RefPtr<TFileTransfer> uploaded(New<TFileTransfer>());
  uploaded->FromString(files->Value("files").AsString());
  std::vector<int32_t> indices;
  for (int32_t i = 0; i < uploaded->Count(); ++i) indices.push_back(uploaded->Get(i)->fLargeDataIndex);
  // Each index points into the frames sent and -1 means no frame. The update gets 1 and not 3,
  // since entries without a file take up no number.
  EXPECT_EQ(indices, (std::vector<int32_t>{0, -1, -1, 1, -1})) << "actions compare exactly";
  EXPECT_EQ(plan->Count(), 0) << "the plan holds the server's entries afterwards";
  std::filesystem::remove(first);
  std::filesystem::remove(last);
}

TEST_F(DataClassRequests, ParametersLeftOutWhenNotGiven) {
  struct Case {
    const char* name;
    const char* path;
    std::function<void(TClientSession&)> call;
    std::vector<std::string> params;
  };
  // What is left out differs from call to call. Metadata with nothing given sends no parameters at
  // all, and delete drops its change log. Add still sends fields, definition, layout and SCRIPT
  // when they are null, and leaves out just the plan and the other arguments not given.
  const std::vector<Case> cases = {
      {"metadata of every class", "/dataclass/metadata",
       [](TClientSession& s) { EXPECT_EQ(s.DataClassGetMetadata(nullptr, nullptr, 0.0), nullptr); }, {}},
      {"delete without a change log", "/dataclass/delete",
       [](TClientSession& s) { s.DataClassDelete(nullptr, "C1", "ORDERS", nullptr); },
       {"ID=\"C1\"", "NAME=\"ORDERS\""}},
      {"add without a plan", "/dataclass/add",
       [](TClientSession& s) { s.DataClassAdd(nullptr, "C1", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr); },
       {"ID=\"C1\"", "fields=<any>", "definition=<any>", "layout=<any>", "SCRIPT=<any>"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The reply holds no results, which these calls accept; the metadata request then returns
    // null.
    served.server.SetReply(c.path, AnswerReply(""));
    c.call(session());
    EXPECT_TRUE(ParamsMatch(Params(served.Last()), c.params)) << ::testing::PrintToString(Params(served.Last()));
  }
}

TEST_F(DataClassRequests, MissingRequiredArgumentsFailBeforeAnythingIsSent) {
  // Each call lacks at least one object it cannot do without, be it the class, the storage or the
  // one to depend on. In the second and the last call another object is given, which does not make
  // up for the missing one.
  const std::vector<std::function<void()>> calls = {
      [&] { session().DataClassStorageVerify(nullptr, Main().get()); },
      [&] { session().DataClassStorageUpdate(Orders().get(), nullptr, true); },
      [&] { session().DataClassSaveScript(nullptr, nullptr, nullptr); },
      [&] {
        session().DataClassDependencysRead(nullptr, nullptr, TDataClassTypes::DependencyRelation::IDependOnClasses);
      },
      [&] {
        session().DataClassDependencyEdit(nullptr, "", "", Orders().get(), "", nullptr, "",
                                          TDataClassTypes::DependencyType::LookupDependency,
                                          TDataClassTypes::DependencyRelation::IDependOnClasses, 0);
      },
  };
  for (const auto& call : calls) EXPECT_THROW(call(), EArgumentException);
  // The check has to come before the request is written: an error raised after sending would leave
  // an entry here.
  EXPECT_TRUE(served.Requests().empty());
}

}  // namespace
