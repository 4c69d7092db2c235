// The session's class list on loopback: a session logged in to the test server with the
// bundled classes reads every class, takes over their metadata and caches it below the
// classes folder; the next session asks only for what changed since and reads the rest
// from the cache.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/records/classes/class_meta_files.h"
#include "client/records/classes/data_class.h"
#include "client/records/classes/data_classes.h"
#include "client/session/loopback_login.h"
#include "client/session/session.h"
#include "client/session/session_fixture.h"
#include "common/base/date_time.h"
#include "common/model/class_definition.h"
#include "communication/served_session.h"
#include "communication/session_socket.h"
#include "support/class_model_helpers.h"
#include "support/temp_env.h"
#include "testserver/fixture_loader.h"
#include "testserver/test_server.h"

using namespace velmoran;
using namespace velmoran::testserver;

namespace {

const std::vector<std::string> kBundledClasses = {"SYS$CLASS", "SYS$GRANTEE", "SYS$APP", "LOG$DEFAULT"};
const std::vector<std::string> kClassFiles = {"class.xml", "layout.js", "script.js"};

ServerOptions StoreOptions() {
  ServerOptions options;
  options.store = true;
  return options;
}

std::string FixtureText(const std::string& className, const std::string& file) {
  return velmoran::testing::ReadFileText(BundledFixtures() + "/classes/" + className + "/" + file);
}

// The parameter of a request as compact JSON; "" when the request has none of that name.
std::string Param(const RequestRecord& request, const std::string& name) {
  for (const auto& p : request.params)
    if (p.name == name) return p.value;
  return {};
}

int64_t Nanos(const struct timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; }

// A file as it stands on disk. The file is held open, so that its inode cannot be
// reused: a file replaced under the same name always shows another inode.
class TFileMark {
public:
  explicit TFileMark(const std::string& path) : fFd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW)) {
    struct stat st {};
    if (fFd >= 0 && ::fstat(fFd, &st) == 0) fStat = st;
  }
  ~TFileMark() {
    if (fFd >= 0) ::close(fFd);
  }
  TFileMark(const TFileMark&) = delete;
  TFileMark& operator=(const TFileMark&) = delete;

  bool Opened() const { return fFd >= 0; }
  // Whether the path still names this file, unchanged since it was marked.
  bool Unchanged(const std::string& path) const {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && st.st_ino == fStat.st_ino && st.st_dev == fStat.st_dev &&
           Nanos(st.st_ctim) == Nanos(fStat.st_ctim) && Nanos(st.st_mtim) == Nanos(fStat.st_mtim);
  }

private:
  int fFd;
  struct stat fStat {};
};

class LoopbackClasses : public test::SessionFolders {
protected:
  void SetUp() override {
    SessionFolders::SetUp();
    server.SetRowEncoder(test::EncodeRows);
    server.LoadFixtures(BundledFixtures());
    test::TLoginAnswer anna;
    anna.user = "anna";
    test::AnswerLogin(server, anna);
  }
  void TearDown() override {
    sessions.clear();
    SessionFolders::TearDown();
  }

  // A new session logged in as "anna" over its own TLS connection.
  TSession& LoggedSession() {
    bool loggedIn = false;
    sessions.push_back(test::LoopbackSession(server, loggedIn));
    EXPECT_TRUE(loggedIn);
    return *sessions.back();
  }
  // The classes of the session's list, with the requests it took to make it.
  TDataClasses* Classes(TSession& session, std::vector<RequestRecord>& requests) {
    const size_t before = server.Requests().size();
    TDataClasses* classes = session.GetDataClasses();
    requests = RequestsSince(before);
    return classes;
  }
  // The class list of a new session that finds a "$cache" file: the classes are read and
  // what changed since the kept time is fetched; `since` is that time as the request sent
  // it (none when missing or not a date).
  TDataClasses* NextSessionClasses(std::optional<int64_t>& since) {
    std::vector<RequestRecord> requests;
    TDataClasses* classes = Classes(LoggedSession(), requests);
    EXPECT_EQ(PathsButTranslations(requests), (std::vector<std::string>{"/record/read", "/dataclass/metadata"}));
    since = requests.size() >= 2 ? DateMillis(Param(requests[1], "MDAT")) : std::nullopt;
    return classes;
  }
  std::vector<RequestRecord> RequestsSince(size_t before) const {
    std::vector<RequestRecord> all = server.Requests();
    all.erase(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(std::min(before, all.size())));
    return all;
  }
  static std::vector<std::string> Paths(const std::vector<RequestRecord>& requests) {
    std::vector<std::string> paths;
    for (const auto& r : requests) paths.push_back(r.path);
    return paths;
  }
  // The paths but the one read of the session's translations, which the first class
  // definition taken over or read from the cache asks for (its labels are translated).
  static std::vector<std::string> PathsButTranslations(const std::vector<RequestRecord>& requests) {
    std::vector<std::string> paths;
    for (const auto& r : requests)
      if (r.path != "/record/read" || Param(r, "CLS") != "\"SYS$LOCALIZATION\"") paths.push_back(r.path);
    return paths;
  }
  std::string ClassesFolder() const { return Documents() + "Acme/anna/Classes/"; }
  static std::vector<std::string> Names(TDataClasses& classes) {
    std::vector<std::string> names;
    for (int32_t i = 0; i < classes.Count(); ++i) names.push_back(classes.Get(i)->GetName());
    return names;
  }
  // Every class of the list has its cached files stamped with its MDAT and the definition,
  // layout and script the server keeps; asking for them sends nothing.
  void ExpectCachedAsServed(TDataClasses& classes) {
    const size_t before = server.Requests().size();
    for (int32_t i = 0; i < classes.Count(); ++i) {
      TDataClass* cls = classes.Get(i);
      SCOPED_TRACE(cls->GetName());
      EXPECT_EQ(cls->CacheDir(), ClassesFolder() + cls->GetLabel() + "/");
      for (const std::string& file : kClassFiles) {
        struct stat st {};
        ASSERT_EQ(::lstat((cls->CacheDir() + file).c_str(), &st), 0) << file;
        EXPECT_EQ(Nanos(st.st_mtim) / 1000000, DateTimeToJSTime(cls->GetModificationDate())) << file;
        EXPECT_TRUE(velmoran::testing::ReadFileText(cls->CacheDir() + file).starts_with(kEncryptedClassTextMarker))
            << file << " is stored in clear outside developer mode";
      }
      TClassDefinition served;
      served.FromString(FixtureText(cls->GetName(), "class.xml"));
      TClassDefinition* definition = cls->GetDefinition();
      ASSERT_NE(definition, nullptr);
      EXPECT_EQ(definition->GetName(), cls->GetName());
      ASSERT_GT(served.Fields()->Count(), 0);
      EXPECT_EQ(definition->Fields()->Count(), served.Fields()->Count());
      EXPECT_EQ(definition->ToString(), served.ToString());
      EXPECT_EQ(cls->GetAttributesLayoutCode(), FixtureText(cls->GetName(), "layout.js"));
      EXPECT_EQ(cls->GetScript(), FixtureText(cls->GetName(), "script.js"));
    }
    EXPECT_EQ(PathsButTranslations(RequestsSince(before)), std::vector<std::string>{});
  }

  TestServer server{StoreOptions()};
  std::vector<std::unique_ptr<TSession>> sessions;
};

TEST_F(LoopbackClasses, TheFirstSessionCachesEveryClassAndTheNextTakesNothing) {
  std::vector<RequestRecord> requests;
  TDataClasses* classes = Classes(LoggedSession(), requests);
  ASSERT_NE(classes, nullptr);
  // The classes taken over have their labels translated: the session's translations are read
  // once, for the first of them.
  ASSERT_EQ(Paths(requests), (std::vector<std::string>{"/record/read", "/dataclass/metadata", "/record/read"}));
  EXPECT_EQ(Param(requests[0], "CLS"), "\"SYS$CLASS\"");
  EXPECT_EQ(Param(requests[2], "CLS"), "\"SYS$LOCALIZATION\"");
  EXPECT_EQ(Param(requests[0], "security"), "false") << "every class, whatever the rights";
  EXPECT_EQ(Param(requests[1], "ID"), "") << "every class";
  EXPECT_EQ(Param(requests[1], "MDAT"), "") << "no time without a \"$cache\" file";
  EXPECT_EQ(Names(*classes), kBundledClasses);
  EXPECT_TRUE(std::filesystem::is_regular_file(ClassesFolder() + "$cache"));
  ExpectCachedAsServed(*classes);

  std::map<std::string, std::unique_ptr<TFileMark>> marks;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(ClassesFolder()))
    if (entry.is_regular_file()) {
      marks[entry.path().string()] = std::make_unique<TFileMark>(entry.path().string());
      ASSERT_TRUE(marks[entry.path().string()]->Opened()) << entry.path();
    }
  EXPECT_EQ(marks.size(), 1 + kBundledClasses.size() * kClassFiles.size());
  sessions.front()->Logout();

  std::optional<int64_t> since;
  TDataClasses* again = NextSessionClasses(since);
  ASSERT_NE(again, nullptr);
  // The time kept by the first session lies after every class's MDAT: the server has
  // nothing to send, and the "$cache" file stays as it was (checked below).
  ASSERT_TRUE(since);
  for (int32_t i = 0; i < again->Count(); ++i)
    EXPECT_GE(*since, DateTimeToJSTime(again->Get(i)->GetModificationDate())) << again->Get(i)->GetName();
  EXPECT_EQ(Names(*again), kBundledClasses);
  for (const auto& [path, mark] : marks) EXPECT_TRUE(mark->Unchanged(path)) << path << " was rewritten";
  ExpectCachedAsServed(*again);
}

// A class added through the session's list and saved reaches the server, which stamps it
// with a new MDAT; the next session's fetch of what changed brings it.
TEST_F(LoopbackClasses, AClassAddedThroughTheListReachesTheNextSession) {
  std::vector<RequestRecord> requests;
  TDataClasses* classes = Classes(LoggedSession(), requests);
  ASSERT_NE(classes, nullptr);
  RefPtr<TRecord> record = classes->Add();
  auto* added = dynamic_cast<TDataClass*>(record.get());
  ASSERT_NE(added, nullptr);
  added->SetName("ORDERS");
  added->SetLabel("Orders");
  test::AddDataField(*added->GetDefinition()->Fields(), "AMOUNT", dtInteger);
  added->GetDefinition()->SetIsModified(true);
  added->SetScript("script of ORDERS");
  added->SetAttributesLayoutCode("layout of ORDERS");
  const std::string id = added->ID();
  const size_t before = server.Requests().size();
  added->Save();
  EXPECT_EQ(Paths(RequestsSince(before)), std::vector<std::string>{"/dataclass/add"});
  const auto stored = server.StoredRecord("SYS$CLASS", id);
  ASSERT_TRUE(stored) << "the server has no class " << id;
  const auto texts = server.StoredClassTexts(id);
  ASSERT_TRUE(texts);
  EXPECT_EQ(texts->script, "script of ORDERS");
  sessions.front()->Logout();

  std::optional<int64_t> since;
  TDataClasses* next = NextSessionClasses(since);
  ASSERT_NE(next, nullptr);
  ASSERT_TRUE(since);
  TDataClass* orders = next->GetByID(id);
  ASSERT_NE(orders, nullptr);
  EXPECT_EQ(orders->GetName(), "ORDERS");
  EXPECT_GT(DateTimeToJSTime(orders->GetModificationDate()), *since) << "stamped by the server when added";
  const size_t fetched = server.Requests().size();
  EXPECT_EQ(orders->GetScript(), "script of ORDERS");
  EXPECT_EQ(orders->GetAttributesLayoutCode(), "layout of ORDERS");
  ASSERT_NE(orders->GetDefinition(), nullptr);
  EXPECT_EQ(orders->GetDefinition()->Fields()->IndexOfName("AMOUNT"), 0);
  EXPECT_EQ(Paths(RequestsSince(fetched)), std::vector<std::string>{}) << "taken over with the bulk fetch";
  struct stat st {};
  ASSERT_EQ(::lstat((orders->CacheDir() + "script.js").c_str(), &st), 0);
  EXPECT_EQ(Nanos(st.st_mtim) / 1000000, DateTimeToJSTime(orders->GetModificationDate()));
}

// The logged user's list of classes: not read before it is asked for (a class saved before
// then is left to that read); once read, a class saved through the session's list joins it
// once, and a deleted class leaves it and the session's list.
TEST_F(LoopbackClasses, TheUsersListOnceReadFollowsAClassSavedAndDeleted) {
  TSession& session = LoggedSession();
  TDataClasses* classes = session.GetDataClasses();
  ASSERT_NE(classes, nullptr);
  EXPECT_EQ(session.BuiltUserDataClasses(), nullptr) << "read only when asked for";
  TDataClasses* mine = session.GetUserDataClasses();
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(session.BuiltUserDataClasses(), mine);
  EXPECT_EQ(session.GetUserDataClasses(), mine) << "read once and kept";
  const int32_t before = mine->Count();

  RefPtr<TDataClass> added = classes->AddClass();
  added->SetName("NOTES");
  added->SetLabel("Notes");
  const std::string id = added->ID();
  added->Save();
  EXPECT_EQ(mine->GetByID(id), added.get());
  EXPECT_EQ(mine->Count(), before + 1) << "the class stands in the user's list once";
  int32_t inSessionList = 0;
  for (int32_t i = 0; i < classes->Count(); ++i) inSessionList += classes->Get(i) == added.get() ? 1 : 0;
  EXPECT_EQ(inSessionList, 1) << "and once in the session's";

  added->Delete();
  EXPECT_EQ(mine->GetByID(id), nullptr);
  EXPECT_EQ(mine->Count(), before);
  EXPECT_EQ(classes->GetByID(id), nullptr);
  EXPECT_FALSE(server.StoredRecord("SYS$CLASS", id).has_value());
}

}  // namespace
