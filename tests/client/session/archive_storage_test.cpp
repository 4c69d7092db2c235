// A record read from an archive storage, against the test server's sample system with
// archived contracts, orders and order items: the record knows the storage its rows came
// from (found when first asked for), and every request about its companions (notes,
// versions, detail lists) names it.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/records/classes/data_classes.h"
#include "client/records/core/data_record.h"
#include "client/records/list/data_records.h"
#include "client/records/relations/data_record_detail_relations.h"
#include "client/records/versions/record_versions.h"
#include "client/session/loopback_login.h"
#include "client/session/session.h"
#include "client/session/session_fixture.h"
#include "communication/served_session.h"
#include "testserver/request_params.h"
#include "testserver/sample_system.h"
#include "testserver/test_server.h"

using namespace velmoran;
using namespace velmoran::testserver;

namespace {

constexpr const char kArchivedContract[] = "5A3E1CDC0000000000000000000A0D01";
constexpr const char kWorkingContract[] = "5A3E1CDC000000000000000000000D01";

std::string NameOf(IStorage* storage) { return storage ? storage->GetName() : std::string("-"); }

class ArchiveStorage : public test::SessionFolders {
protected:
  void SetUp() override {
    SessionFolders::SetUp();
    LoadSample(server, {"secret", false, false});
    server.LoadFixtures(std::string(VELMORAN_TEST_DATA) + "/archive_storage");
    bool loggedIn = false;
    session = test::LoopbackSession(server, loggedIn, "demo");
    ASSERT_TRUE(loggedIn);
  }
  void TearDown() override {
    lists.clear();
    session.reset();
    SessionFolders::TearDown();
  }

  TDataRecords& Open(const std::string& cls, bool searchArchive) {
    TDataClass* dataClass = session->GetDataClasses()->GetByName(cls);
    EXPECT_NE(dataClass, nullptr) << cls;
    lists.emplace_back(New<TDataRecords>(session.get(), AsDataClassInterface(dataClass), searchArchive));
    lists.back()->Open();
    return *lists.back();
  }
  size_t Count(const std::string& path) const {
    size_t n = 0;
    for (const RequestRecord& request : server.Requests()) n += request.path == path ? 1 : 0;
    return n;
  }
  // The storage named by the last request of the path (the parameter "storage", for the
  // file requests "STORAGE"); "-" when it names none, "<none sent>" without such a request.
  std::string LastStorage(const std::string& path, const char* param = "storage") const {
    std::optional<RequestRecord> last;
    for (const RequestRecord& request : server.Requests())
      if (request.path == path) last = request;
    if (!last) return "<none sent>";
    return Param(*last, param) ? TextParam(*last, param) : std::string("-");
  }

  TestServer server{[] {
    ServerOptions options;
    options.store = true;
    return options;
  }()};
  std::unique_ptr<TSession> session;
  std::vector<RefPtr<TDataRecords>> lists;
};

TEST_F(ArchiveStorage, ReadsWithTheArchiveGiveEachRecordItsStorage) {
  TDataRecords& contracts = Open("Contract", true);
  TDataRecord* archived = contracts.GetByID(Variant(kArchivedContract));
  TDataRecord* working = contracts.GetByID(Variant(kWorkingContract));
  ASSERT_NE(archived, nullptr);
  ASSERT_NE(working, nullptr);
  // The classes' storages are read when a record is first asked for its storage, once.
  EXPECT_EQ(Count("/storage/read"), 0u);
  EXPECT_EQ(NameOf(archived->Storage()), "ARCHIVE");
  EXPECT_EQ(Count("/storage/read"), 1u);
  EXPECT_EQ(NameOf(working->Storage()), "-") << "the class has no working storage";

  // Without the archive the archived rows are not read at all.
  EXPECT_EQ(Open("Contract", false).GetByID(Variant(kArchivedContract)), nullptr);
}

TEST_F(ArchiveStorage, TheCompanionsOfAnArchivedRecordAreReadThere) {
  struct Case {
    const char* id;
    const char* storage;
  };
  for (const Case& c : {Case{kArchivedContract, "ARCHIVE"}, Case{kWorkingContract, "-"}}) {
    SCOPED_TRACE(c.id);
    TDataRecord* contract = Open("Contract", true).GetByID(Variant(c.id));
    ASSERT_NE(contract, nullptr);
    TRecords* notes = contract->GetRemarks();
    ASSERT_NE(notes, nullptr);
    notes->Open();
    EXPECT_EQ(LastStorage("/record/remark/read"), c.storage);
    ASSERT_NE(contract->Versions(), nullptr);
    EXPECT_EQ(LastStorage("/document/versions"), c.storage);
  }
}

TEST_F(ArchiveStorage, DetailsOfAnArchivedMasterAreReadFromItsStorage) {
  TDataRecord* order = Open("Order", true).GetByID(Variant("OA1"));
  ASSERT_NE(order, nullptr);
  EXPECT_EQ(NameOf(order->Storage()), "ARCHIVE");
  TDataRecords* items = order->GetDetailRelations()->GetByDataClassName("OrderItem")->Records();
  ASSERT_NE(items, nullptr);
  EXPECT_EQ(LastStorage("/record/read"), "ARCHIVE");
  ASSERT_EQ(items->Count(), 1);
  TDataRecord* item = items->Get<TDataRecord>(0);
  EXPECT_EQ(item->ID(), "IA1");
  EXPECT_EQ(NameOf(item->Storage()), "ARCHIVE");

  // A working master reads its details without a storage, never from the archive.
  TDataRecord* working = Open("Order", true).GetByID(Variant("O1"));
  ASSERT_NE(working, nullptr);
  EXPECT_EQ(working->GetDetailRelations()->GetByDataClassName("OrderItem")->Records()->Count(), 3);
  EXPECT_EQ(LastStorage("/record/read"), "-");
}

}  // namespace
