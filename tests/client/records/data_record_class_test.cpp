// The native classes of a data class's records and record lists: plain until the class is
// given those of a system kind; each kind builds its own classes with the session, the owning
// list and the rights its records withhold, and names itself in messages.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <typeinfo>

#include "client/records/change_log/log_changes.h"
#include "client/records/classes/data_record_class.h"
#include "client/records/grantees/grantees.h"
#include "client/records/record/system_record_classes.h"
#include "data_class_fixture.h"

using namespace velmoran;
using namespace velmoran::test;

namespace {

// The dynamic class of the object.
template <class T>
const std::type_info& ClassOf(const RefPtr<T>& object) {
  // The object is named through a reference first because typeid reports the run-time class only
  // for an expression of a polymorphic class type, and this keeps the pointer's operator call out
  // of the typeid operand. The pointer is dereferenced unchecked, so it must not be null.
  const T& held = *object;
  return typeid(held);
}

// Adds to the fixture a way to list a class under a name with the record and list builders of a
// system kind.
struct KindedClass : DataClassFixture {
  // A stored class with the classes of the kind (none: plain).
  RefPtr<TDataClass> Of(const std::string& name, std::optional<TSystemRecordKind> kind) {
    RefPtr<TDataClass> c = Listed(kClassID, name, 0);
    if (kind) {
      // The name does not choose the kind here, the caller does. Both builders come from the same
      // kind, so a list and the records made for it match.
      const TSystemRecordClasses own = SystemRecordClasses(*kind);
      c->SetDataRecordClass(own.Record);
      c->SetDataRecordsClass(own.Records);
    }
    return c;
  }
};

// SYS$ names must match in full and in upper case, so SYS$APPS and sys$app have no kind. For the
// change log the LOG$ prefix decides, even with nothing after it, while LOG without the dollar
// sign is an ordinary name.
TEST(DataRecordClass, TheSystemClassesAreKnownByTheirNames) {
  const struct {
    const char* name;
    std::optional<TSystemRecordKind> kind;
  } cases[] = {
      {"SYS$APP", TSystemRecordKind::Application},   {"SYS$CLASS", TSystemRecordKind::DataClass},
      {"SYS$GRANTEE", TSystemRecordKind::Grantee},   {"SYS$DSGRANTEE", TSystemRecordKind::Grantee},
      {"LOG$DEFAULT", TSystemRecordKind::LogChange}, {"LOG$", TSystemRecordKind::LogChange},
      {"log$DEFAULT", std::nullopt},                 {"sys$app", std::nullopt},
      {"SYS$APPS", std::nullopt},                    {"LOG", std::nullopt},
      {"Customer", std::nullopt},                    {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(SystemRecordKindOf(c.name), c.kind) << c.name;
}

TEST(DataRecordClass, APlainClassBuildsPlainRecordsAndLists) {
  KindedClass fx;
  RefPtr<TDataClass> customer = fx.Of("Customer", std::nullopt);
  RefPtr<TDataRecord> record = NewDataRecordOf(&fx.session, customer.get(), nullptr);
  EXPECT_EQ(ClassOf(record), typeid(TDataRecord));
  EXPECT_EQ(record->DataClass(), customer.get());
  RefPtr<TDataRecords> list = NewDataRecordsOf(&fx.session, customer.get(), TRights("r"));
  EXPECT_EQ(ClassOf(list), typeid(TDataRecords));
  EXPECT_EQ(list->DataDenyRights().ToString(), "r");
  EXPECT_FALSE(list->IsOpened()) << "a new list is not read";
  EXPECT_EQ(RecordKindName(record.get()), "DataRecord");
  EXPECT_EQ(RecordsKindName(list.get()), "DataRecords");
  // Null puts the plain classes back.
  customer->SetDataRecordClass(SystemRecordClasses(TSystemRecordKind::Grantee).Record);
  customer->SetDataRecordClass(nullptr);
  // The getter answers with the plain builder itself, not with the null just set. The grantee
  // builder was put in first so that the null had something to replace.
  EXPECT_EQ(customer->DataRecordClass(), &NewPlainDataRecord);
}

TEST(DataRecordClass, EachKindBuildsItsOwnRecordsAndLists) {
  const struct {
    const char* name;
    TSystemRecordKind kind;
    // type_info cannot be copied, so the table holds references to the objects typeid gives, which
    // live until the program ends.
    const std::type_info& record;
    const std::type_info& records;
    const char* recordName;
    const char* recordsName;
  } cases[] = {
      {"SYS$GRANTEE", TSystemRecordKind::Grantee, typeid(TGrantee), typeid(TGrantees), "TGrantee", "TGrantees"},
      // A change-log row is a data record first: its messages name a data record.
      {"LOG$DEFAULT", TSystemRecordKind::LogChange, typeid(TLogChange), typeid(TLogChanges), "DataRecord",
       "TLogChanges"},
      {"SYS$CLASS", TSystemRecordKind::DataClass, typeid(TDataClass), typeid(TDataClasses), "DataRecord",
       "DataRecords"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KindedClass fx;
    RefPtr<TDataClass> dataClass = fx.Of(c.name, c.kind);
    // The list is made before the record because the record takes it as its owner.
    RefPtr<TDataRecords> owner = NewDataRecordsOf(&fx.session, dataClass.get(), TRights("d"));
    RefPtr<TDataRecord> record = NewDataRecordOf(&fx.session, dataClass.get(), owner.get());
    EXPECT_EQ(ClassOf(record), c.record);
    EXPECT_EQ(record->RecordSession(), &fx.session);
    EXPECT_EQ(ClassOf(owner), c.records);
    EXPECT_EQ(owner->RecordSession(), &fx.session);
    EXPECT_EQ(owner->DataDenyRights().ToString(), "d") << "the rights its records withhold";
    EXPECT_FALSE(owner->IsOpened());
    // The name used in messages is checked apart from the class because the two can differ:
    // SYS$CLASS builds a TDataClass that calls itself DataRecord.
    EXPECT_EQ(RecordKindName(record.get()), c.recordName);
    EXPECT_EQ(RecordsKindName(owner.get()), c.recordsName);
  }
}

TEST(DataRecordClass, ALogClassListOfItsOwnAddsNothingToTheRead) {
  KindedClass fx;
  RefPtr<TDataClass> log = fx.Of("LOG$DEFAULT", TSystemRecordKind::LogChange);
  RefPtr<TDataRecords> list = NewDataRecordsOf(&fx.session, log.get());
  RefPtr<ICondition> condition = list->GetCondition();
  RefPtr<ISorting> sorting = list->GetSorting();
  // BeforeOpen is called directly, without opening the list, so anything it added to the read
  // would show in the two counts below.
  list->BeforeOpen(condition, sorting);
  EXPECT_EQ(condition->Count(), 0) << "no record or change to read the rows of";
  EXPECT_EQ(sorting->Count(), 0);
  // A list made from this one must keep its class, or the rows of the copy would no longer be
  // handled as a change log.
  RefPtr<TRecords> copy = list->CreateRecords();
  EXPECT_EQ(ClassOf(copy), typeid(TLogChanges));
}

}  // namespace
