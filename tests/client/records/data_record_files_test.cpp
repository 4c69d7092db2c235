// The files of a record: made once through the factory of its session's options, only for a
// class with files and a user who holds "fa".
#include <gtest/gtest.h>

#include "client/records/contracts/document_files_interface.h"
#include "data_records_fixture.h"

namespace velmoran::test {
namespace {

// The smallest object a factory can return: the test compares its pointer and counts how often it
// is made, without asking it for files.
class TNoFiles : public TInterfacedObject, public virtual IDocumentFiles {
public:
  int32_t Count() override { return 0; }
  RefPtr<IDocumentFile> FileAt(int32_t) override { return nullptr; }
};

TEST(DataRecordFiles, MadeOnceWhenTheClassHasFilesAndTheRightIsHeld) {
  const struct {
    const char* name;
    uint32_t flags;
    std::string acl;
    // Whether a factory is installed, whether it returns an object, and whether Files() must give
    // one. Each failing row differs from the first in a single condition.
    bool factory, makes, expected;
  } cases[] = {
      {"a document class, the right held", Flags({dcfDocument}), "tester:Full", true, true, true},
      {"no files in the class", 0, "tester:Full", true, true, false},
      {"without the right", Flags({dcfDocument}), "tester:r,w", true, true, false},
      {"no factory installed", Flags({dcfDocument}), "tester:Full", false, true, false},
      {"the factory makes none", Flags({dcfDocument}), "tester:Full", true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both are declared before the fixture because the factory stored in its session refers to
    // them.
    int made = 0;
    TDataRecord* asked = nullptr;
    DataRecordsFixture fx(c.flags);
    fx.session.Options().DocumentFiles = c.factory ? TDocumentFilesFactory([&](TDataRecord* record) {
      ++made;
      asked = record;
      return c.makes ? RefPtr<IDocumentFiles>(New<TNoFiles>()) : nullptr;
    })
                                                   : TDocumentFilesFactory();
    SetClassAcl(*fx.dataClass, c.acl);
    // Leaves the decision to the class ACL set above; the "tester:r,w" row depends on that.
    fx.session.User->SetAdministrator(false);
    RefPtr<TDataRecord> r = fx.Stored("n1");
    RefPtr<IDocumentFiles> files = r->Files();
    EXPECT_EQ(files != nullptr, c.expected);
    EXPECT_EQ(r->FilesCreated(), c.expected);
    // The checks below need a files object; the other rows end with none given and none marked as
    // created.
    if (!c.expected) continue;
    EXPECT_EQ(asked, r.get());
    // A second call returns the kept object and does not ask the factory again, so the count stays
    // 1.
    EXPECT_EQ(r->Files().get(), files.get());
    EXPECT_EQ(made, 1) << "made once";
  }
}

}  // namespace
}  // namespace velmoran::test
