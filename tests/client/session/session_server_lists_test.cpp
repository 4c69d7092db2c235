// The system lists a session reads from the server's records, logged in to the test server
// as "anna": the icons (sorted by name, found without regard to case), the link destinations
// and the new-file templates (found by their exact texts, a template's icon through the
// icons); a server without their classes gives none, and a list made on the session alone
// refuses it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/records/classes/data_class.h"
#include "client/session/lists/icons.h"
#include "client/session/lists/link_destinations.h"
#include "client/session/loopback_login.h"
#include "client/session/session.h"
#include "client/session/session_fixture.h"
#include "common/base/base_error.h"
#include "platform/stream.h"
#include "testserver/fixture_loader.h"
#include "testserver/request_params.h"
#include "testserver/test_server.h"

using namespace velmoran;
using namespace velmoran::testserver;

namespace {

// Runs a session against a test server that the fixture owns and checks which system lists the
// session hands out, what their rows answer and which reads reached the server. A test calls LogIn
// first; until then session is null. Its flag decides whether the classes behind the lists exist,
// so the same calls can be checked for filled lists and for a null or an error. SortsOf goes
// through the server's request log afterwards, which shows how often a class was read and in what
// order its rows were asked for.
class SessionServerLists : public test::SessionFolders {
protected:
  // Returns void because ASSERT_TRUE needs it: a failed assertion leaves only this helper, and the
  // calling test still runs on.
  void LogIn(bool withLists) {
    server.SetRowEncoder(test::EncodeRows);
    server.LoadFixtures(BundledFixtures());
    if (withLists) server.LoadFixtures(std::string(VELMORAN_TEST_DATA) + "/system_lists");
    test::TLoginAnswer anna;
    anna.user = "anna";
    test::AnswerLogin(server, anna);
    bool loggedIn = false;
    session = test::LoopbackSession(server, loggedIn);
    ASSERT_TRUE(loggedIn);
  }
  void TearDown() override {
    session.reset();
    SessionFolders::TearDown();
  }
  // The "sort" of each read of the class.
  std::vector<std::string> SortsOf(const std::string& cls) const {
    std::vector<std::string> sorts;
    for (const RequestRecord& request : server.Requests())
      if (request.path == "/record/read" && TextParam(request, "CLS") == cls) {
        const std::string* sort = Param(request, "sort");
        // A read without a sort still adds an entry, an empty one, so the size of the result is
        // the number of reads of the class.
        sorts.push_back(sort ? *sort : "");
      }
    return sorts;
  }

  // The lambda is called on the spot, because the option has to be set before the server is
  // constructed.
  TestServer server{[] {
    ServerOptions options;
    options.store = true;
    return options;
  }()};
  // Members are destroyed in reverse order, so a session still held here goes before the server it
  // talks to.
  std::unique_ptr<TSession> session;
};

TEST_F(SessionServerLists, IconsAreSortedAndFoundWithoutRegardToCase) {
  LogIn(true);
  RefPtr<IIconList> icons = session->GetIcons();
  ASSERT_NE(icons, nullptr);
  EXPECT_EQ(session->GetIcons(), icons) << "read once";
  EXPECT_EQ(icons->Names(), (std::vector<std::string>{"Archive", "folder"}));
  // The row is found by another spelling but keeps its own: asked for "FOLDER", it answers
  // "folder".
  RefPtr<IIcon> folder = icons->GetByName("FOLDER");
  ASSERT_NE(folder, nullptr);
  EXPECT_EQ(folder->Name(), "folder");
  EXPECT_EQ(folder->Format(), "png");
  EXPECT_EQ(icons->GetByName("nothing"), nullptr);
  auto* list = dynamic_cast<TIcons*>(icons.get());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetByIconIndex(3), nullptr) << "no icon carries the index";
  // GetByIconIndex goes by the row's present index, so a value set after the list was read is
  // found at once.
  list->Get(1)->SetIconIndex(3);
  EXPECT_EQ(list->GetByIconIndex(3), list->Get(1));
  // Places follow the names, not the IDs: I2 is "Archive" and stands first.
  EXPECT_EQ(list->GetByIconID("I2"), list->Get(0));
  // One read serves both GetIcons calls and the lookups by name, index and ID.
  EXPECT_EQ(SortsOf("SYS$ICON").size(), 1u);
}

// An icon writes its image bytes into a stream and shows its image-list place through the
// interface.
TEST_F(SessionServerLists, IconsWriteTheirImageAndShowTheirIndex) {
  LogIn(true);
  RefPtr<IIconList> icons = session->GetIcons();
  ASSERT_NE(icons, nullptr);
  RefPtr<IIcon> folder = icons->GetByName("folder");
  ASSERT_NE(folder, nullptr);
  // An icon that was given no place in an image list answers -1.
  EXPECT_EQ(folder->IconIndex(), -1);
  auto* icon = dynamic_cast<TIcon*>(folder.get());
  ASSERT_NE(icon, nullptr);
  icon->SetIconIndex(4);
  EXPECT_EQ(folder->IconIndex(), 4);

  TMemoryStream empty;
  icon->SaveToStream(&empty);
  EXPECT_EQ(empty.Size(), 0) << "no image";
  // The length is passed because the ninth of the ten bytes is zero; without it the string would
  // end after eight.
  const std::string png("\x89PNG\r\n\x1a\n\0\x01", 10);
  icon->InternalSetValueByIndex(icon->IndexOfField("DATA"), Variant::FromBytes(png), false);  // as read
  TMemoryStream stream;
  // Four bytes are in the stream already. The icon writes from the current position, so the size
  // becomes 4 + 10 = 14 and "head" stays in front.
  stream.WriteBuffer(std::string("head"));
  icon->SaveToStream(&stream);
  EXPECT_EQ(stream.Size(), 14);
  std::string written(static_cast<size_t>(stream.Size()), '\0');
  // After the writes the position is at the end, so reading the whole content back needs it at 0
  // again.
  stream.SetPosition(0);
  ASSERT_EQ(stream.Read(written.data(), stream.Size()), stream.Size());
  EXPECT_EQ(written, "head" + png);
}

// An icon answers its image as a byte array: the bytes it holds, or those of the hexadecimal
// text the server's row carries; nothing for no image.
TEST_F(SessionServerLists, IconsAnswerTheirImageAsAByteArray) {
  LogIn(true);
  RefPtr<IIconList> icons = session->GetIcons();
  ASSERT_NE(icons, nullptr);
  RefPtr<IIcon> archive = icons->GetByName("Archive");
  ASSERT_NE(archive, nullptr);
  const std::string png("\x89PNG\r\n\x1a\n\0\x01", 10);
  ASSERT_EQ(archive->IconData().Type(), varArray | varByte) << "the server's row holds the digits";
  EXPECT_EQ(archive->IconData().Bytes(), png);

  // The plain pointer outlives the temporary reference because the list keeps its row.
  auto* icon = dynamic_cast<TIcon*>(icons->GetByName("folder").get());
  ASSERT_NE(icon, nullptr);
  // The same ten bytes come once as bytes and once as twenty hexadecimal digits, two for each
  // byte; both must give the same answer.
  const struct {
    const char* name;
    Variant data;
    std::string bytes;
  } cases[] = {
      {"byte array", Variant::FromBytes(png), png},
      {"hexadecimal text", Variant(std::string("89504e470d0a1a0a0001")), png},
      {"null", Variant::Null(), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    icon->InternalSetValueByIndex(icon->IndexOfField("DATA"), c.data, false);
    const Variant data = icon->IconData();
    // Empty expected bytes stand for no image. The answer must then be no array at all, which is
    // not the same as an array of length 0.
    if (c.bytes.empty()) {
      EXPECT_FALSE(data.IsArray());
      continue;
    }
    ASSERT_EQ(data.Type(), varArray | varByte);
    EXPECT_EQ(data.Bytes(), c.bytes);
  }
}

// Each list answers its rows by index as its own record type, in the order it read them.
TEST_F(SessionServerLists, ListsAnswerTheirOwnRowsByIndex) {
  LogIn(true);
  RefPtr<IIconList> iconList = session->GetIcons();
  auto* icons = dynamic_cast<TIcons*>(iconList.get());
  RefPtr<TLinkDestinations> links = session->List<TLinkDestinations>();
  RefPtr<TNewFileTemplates> templates = session->List<TNewFileTemplates>();
  ASSERT_NE(icons, nullptr);
  ASSERT_NE(links, nullptr);
  ASSERT_NE(templates, nullptr);
  // The table is filled only after the three null checks, since its initializers already
  // dereference the lists.
  const struct {
    const char* what;
    std::string name;
    const char* expected;
  } rows[] = {
      {"icon 0", icons->Get(0)->Name(), "Archive"},
      {"icon 1", icons->Get(1)->Name(), "folder"},
      {"link destination 0", links->Get(0)->GetName(), "anywhere"},
      {"link destination 1", links->Get(1)->GetName(), "to orders"},
      {"new-file template 0", templates->Get(0)->GetName(), "Sheet"},
      {"new-file template 1", templates->Get(1)->GetName(), "Text"},
  };
  for (const auto& row : rows) EXPECT_EQ(row.name, row.expected) << row.what;
}

TEST_F(SessionServerLists, LinkDestinationsAndTemplatesAreFoundByTheirExactTexts) {
  LogIn(true);
  RefPtr<TLinkDestinations> links = session->List<TLinkDestinations>();
  ASSERT_NE(links, nullptr);
  EXPECT_EQ(session->GetLinkDestinations(), links) << "the named getter answers the kept list";
  ASSERT_EQ(links->Count(), 2);
  ASSERT_NE(links->GetByName("to orders"), nullptr);
  EXPECT_EQ(links->GetByName("to orders")->GetDestinationFieldName(), "CUST");
  // One capital letter is enough to miss, unlike the icons' lookup by name.
  EXPECT_EQ(links->GetByName("To orders"), nullptr);
  EXPECT_EQ(links->GetBySourceClassName("CUSTOMER")->GetDestinationClassName(), "ORDER");
  ASSERT_NE(links->GetBySourceClassName(""), nullptr) << "the destination without source class";
  EXPECT_EQ(links->GetBySourceClassName("")->GetDestinationSearch(), "recent");

  RefPtr<TNewFileTemplates> templates = session->List<TNewFileTemplates>();
  ASSERT_NE(templates, nullptr);
  EXPECT_EQ(session->GetNewFileTemplates(), templates);
  ASSERT_NE(templates->GetByName("Text"), nullptr);
  EXPECT_EQ(templates->GetByName("text"), nullptr);
  TNewFileTemplate* text = templates->GetByFileTypeLabel("Text document");
  ASSERT_EQ(text, templates->GetByName("Text"));
  ASSERT_NE(text->GetIcon(), nullptr) << "its icon, named \"Folder\", is \"folder\"";
  EXPECT_EQ(text->GetIcon()->Name(), "folder");
  // A template for which no icon is found answers null, so callers have to check before using it.
  EXPECT_EQ(templates->GetByName("Sheet")->GetIcon(), nullptr);
  EXPECT_TRUE(templates->Options()->ForceAllFieldsUpdate);

  const std::vector<std::string> linkSorts = SortsOf("SYS$LINKDEST"), templateSorts = SortsOf("SYS$NEWFILE");
  // Size 1 also shows that the named getter caused no second read, and it must hold before the
  // first entry is used. The sort is searched for the field name only, so the rest of its text may
  // vary.
  ASSERT_EQ(linkSorts.size(), 1u);
  EXPECT_NE(linkSorts[0].find("NAME"), std::string::npos) << linkSorts[0];
  ASSERT_EQ(templateSorts.size(), 1u);
  EXPECT_NE(templateSorts[0].find("TYP"), std::string::npos) << templateSorts[0];
}

// Each list made on the session alone, the class it reads looked up by its name.
struct TSessionAloneList {
  // Serves as the expected name of the list's class and as part of the expected error text.
  const char* className;
  std::function<RefPtr<TDataRecords>(TRecordSession*)> make;
};

// The constructors take different arguments, so each is wrapped in a lambda with one signature and
// returned as the common base type.
const TSessionAloneList kSessionAloneLists[] = {
    {"SYS$ICON", [](TRecordSession* s) { return RefPtr<TDataRecords>(New<TIcons>(s)); }},
    {"SYS$LINKDEST", [](TRecordSession* s) { return RefPtr<TDataRecords>(New<TLinkDestinations>(s, nullptr)); }},
    {"SYS$NEWFILE", [](TRecordSession* s) { return RefPtr<TDataRecords>(New<TNewFileTemplates>(s)); }},
};

TEST_F(SessionServerLists, ListsMadeOnTheSessionAloneReadTheirSystemClass) {
  LogIn(true);
  for (const TSessionAloneList& row : kSessionAloneLists) {
    // This makes a separate list, not the one the session keeps. Its class is known from
    // construction on, while its rows come only with Open.
    RefPtr<TDataRecords> list = row.make(&session->RecordGateway());
    ASSERT_NE(list->DataClass(), nullptr) << row.className;
    EXPECT_EQ(list->DataClass()->GetName(), row.className);
    list->Open();
    EXPECT_EQ(list->Count(), 2) << row.className;
  }
}

TEST_F(SessionServerLists, ListsMadeOnTheSessionAloneRefuseAServerWithoutTheirClass) {
  LogIn(false);
  for (const TSessionAloneList& row : kSessionAloneLists) {
    try {
      // The constructor itself must throw, before any Open. The error is caught by hand because
      // its text is compared, and ADD_FAILURE lets the loop go on to the other lists.
      row.make(&session->RecordGateway());
      ADD_FAILURE() << row.className << ": made without its class";
    } catch (const EClientError& e) {
      EXPECT_EQ(std::string(e.what()), std::string("The data class ") + row.className + " does not exist.");
    }
  }
}

TEST_F(SessionServerLists, AServerWithoutTheClassesHasNone) {
  LogIn(false);
  EXPECT_EQ(session->GetIcons(), nullptr);
  // Asked twice on purpose: the null answer must hold for a repeated call too.
  EXPECT_EQ(session->GetIcons(), nullptr);
  EXPECT_EQ(session->List<TLinkDestinations>(), nullptr);
  EXPECT_EQ(session->List<TNewFileTemplates>(), nullptr);
  EXPECT_EQ(session->GetLinkDestinations(), nullptr);
  EXPECT_EQ(session->GetNewFileTemplates(), nullptr);
}

}  // namespace
