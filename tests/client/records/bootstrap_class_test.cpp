/*
 * Builds three special data classes directly from definition files and checks their identity,
 * fields, rights and errors: the class of classes, which describes itself, and the secondary
 * classes for grantees and localization. Expected values mostly come from loading the same file
 * separately, so the tests follow changes to it. Tests that need other files point the session at
 * a temporary folder. They build the class of classes first, while the session still finds the
 * real file, and store it in the session.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "client/records/classes/data_classes.h"
#include "client/records/classes/data_record_class.h"
#include "common/base/base_error.h"
#include "common/base/var_utils.h"
#include "data_class_fixture.h"
#include "support/temp_env.h"

namespace velmoran::test {
namespace {

// The parentheses matter: with braces the compiler would choose the character list and make a
// string of two characters.
const std::string kZeroID(32, '0');
const std::string kSecondaryID = "00000000000000000000000000000004";

TEST(BootstrapClass, ClassOfClasses) {
  TFakeRecordSession session;
  RefPtr<TDataClass> c = TDataClass::CreateChickenEggDataClass(&session);
  EXPECT_EQ(c->GetName(), "SYS$CLASS");
  EXPECT_EQ(c->GetLabel(), "Data Class");
  EXPECT_EQ(c->GetID(), kZeroID);
  // Compared with the definition instead of a fixed text; the check for an empty name below keeps
  // two empty names from passing as equal.
  EXPECT_EQ(c->GetJSName(), c->GetDefinition()->GetJavaScriptName());
  EXPECT_FALSE(c->GetJSName().empty());
  EXPECT_EQ(c->GetFlags(), 0x80600);
  EXPECT_TRUE(c->IsSystemClass());
  EXPECT_TRUE(c->IsDocumentClass());
  EXPECT_TRUE(c->HasSecurity());
  EXPECT_TRUE(c->IsLoggingChanges());
  EXPECT_FALSE(c->HasRecordIntegrity());
  // -1 is the index of a field the class does not have, which fits a class without record
  // integrity.
  EXPECT_EQ(c->FieldIndex(TSystemField::RHASH), -1);
  EXPECT_TRUE(c->IsChickenEggClass());
  EXPECT_EQ(c->Status(), usUnmodified) << "it counts as stored";
  EXPECT_FALSE(c->IsModified());
  EXPECT_EQ(c->Records(), nullptr);
  // Its record lists are lists of classes.
  RefPtr<TDataRecords> list = NewDataRecordsOf(&session, c.get());
  EXPECT_NE(dynamic_cast<TDataClasses*>(list.get()), nullptr);
}

TEST(BootstrapClass, ClassOfClassesIsItsOwnDataClass) {
  TFakeRecordSession session;
  RefPtr<TDataClass> c = TDataClass::CreateChickenEggDataClass(&session);
  // The record is described by the very class it represents, so this must be the same object and
  // not an equal copy.
  EXPECT_EQ(c->DataClass(), c.get());
  EXPECT_EQ(c->__Fields(), c->GetNormalizedFields()) << "its record fields are its normalized fields";
  // NAME is read through its own position of NAME.
  const int32_t name = c->FieldIndex(TSystemField::NAME);
  ASSERT_GE(name, 0);
  // Writes the field by position, bypassing SetName, which refuses another name for this class.
  // GetName must then return the new text, which shows that it reads the field and no separate
  // copy.
  c->InternalSetValueByIndex(name, Variant("SYS$OTHER"), false);
  EXPECT_EQ(c->GetName(), "SYS$OTHER");
}

TEST(BootstrapClass, ClassOfClassesHoldsExactlyTheFieldsOfItsFile) {
  TFakeRecordSession session;
  RefPtr<TDataClass> c = TDataClass::CreateChickenEggDataClass(&session);
  TClassDefinition file;
  file.LoadFromFile(TDataClass::DefinitionsDir(&session) + "$class.def");
  TClassFields* fields = c->GetNormalizedFields();
  EXPECT_EQ(fields->GetDataClass(), "SYS$CLASS");
  // Asserted before the loop, because the loop reads both lists with the same index. It compares
  // the names position by position, so the order counts as well.
  ASSERT_EQ(fields->Count(), file.Fields()->Count()) << "nothing added, not even the version fields";
  for (int32_t k = 0; k < fields->Count(); ++k) EXPECT_EQ(fields->Get(k)->GetName(), file.Fields()->Get(k)->GetName());
  // Every class value it reads and writes has its field.
  for (TSystemField f : {TSystemField::ID, TSystemField::NAME, TSystemField::JSNAME, TSystemField::BASE,
                         TSystemField::LABEL, TSystemField::DESCRIPTION, TSystemField::CAT, TSystemField::ICON,
                         TSystemField::FLAGS, TSystemField::MDAT})
    EXPECT_GE(c->FieldIndex(f), 0) << SystemFieldName(f);
}

TEST(BootstrapClass, ClassOfClassesKeepsItsName) {
  TFakeRecordSession session;
  RefPtr<TDataClass> c = TDataClass::CreateChickenEggDataClass(&session);
  EXPECT_THROW(c->SetName("SYS$CLASSES"), EClientError);
  EXPECT_EQ(c->GetName(), "SYS$CLASS");
  // Setting the name it already has is accepted: only a change is refused, and the failed attempt
  // above left the old name in place.
  EXPECT_NO_THROW(c->SetName("SYS$CLASS"));
}

TEST(BootstrapClass, SecondaryClasses) {
  // build is a plain function pointer, which static member functions fit, so the same checks run
  // for both classes. fields names the required minimum; the file may hold more.
  const struct {
    const char* name;
    RefPtr<TDataClass> (*build)(TRecordSession*);
    const char* file;
    std::vector<const char*> fields;  // what their users read
  } cases[] = {
      {"grantee", &TDataClass::CreateChickenEggGrantee, "$grantee.def",
       {"ID", "NAME", "LABEL", "DSDN", "ENABLED", "DESCRIPTION", "TYP", "OCCUPATION", "LOCKPER", "TITLE", "LANG",
        "EMAIL"}},
      {"localization", &TDataClass::CreateChickenEggLocalization, "$local.def",
       {"LANG", "TEXTOBJ", "VALID", "TEXTID", "TEXT", "MUSR", "MDAT"}},
  };
  TFakeRecordSession session;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RefPtr<TDataClass> first = c.build(&session);
    // Both objects are held at the same time. If the first were released, the second could get the
    // same address and the comparison would prove nothing.
    RefPtr<TDataClass> second = c.build(&session);
    EXPECT_NE(first.get(), second.get()) << "each call builds a new class";
    // Loaded a second time as the reference, so names can change in the file without a change
    // here.
    TClassDefinition file;
    file.LoadFromFile(TDataClass::DefinitionsDir(&session) + c.file);
    EXPECT_EQ(first->GetID(), kSecondaryID);
    EXPECT_EQ(first->GetFlags(), 0);
    EXPECT_EQ(first->GetName(), file.GetName());
    EXPECT_EQ(first->GetJSName(), file.GetJavaScriptName());
    EXPECT_EQ(first->GetLabel(), "") << "not set";
    EXPECT_EQ(first->DataClass(), session.GetChickenEggDataClass());
    EXPECT_EQ(first->Status(), usUnmodified);
    EXPECT_EQ(first->Records(), nullptr);
    EXPECT_FALSE(first->IsChickenEggClass());
    for (const char* field : c.fields) EXPECT_GE(first->GetNormalizedFields()->IndexOfName(field), 0) << field;
  }
  EXPECT_EQ(TDataClass::CreateChickenEggGrantee(&session)->GetID(),
            TDataClass::CreateChickenEggLocalization(&session)->GetID())
      << "the two share their ID";
}

// Setting a secondary class's definition checks a right of the new class record, which makes
// its list of rights while the name is still unset; the grantee class must still offer the
// rights of grantees ("Manage storages", "Manage paswords", ...), which follow its name.
TEST(BootstrapClass, TheGranteeClassOffersTheRightsOfGrantees) {
  TFakeRecordSession session;
  RefPtr<TDataClass> grantee = TDataClass::CreateChickenEggGrantee(&session);
  // GetByRight gives null for a right that is not offered, as the last check shows for "f".
  for (const char* right : {"c", "w", "d", "sql", "spl", "m", "o", "s", "p"}) {
    SCOPED_TRACE(right);
    EXPECT_NE(grantee->AvailableRights()->GetByRight(right), nullptr);
  }
  EXPECT_EQ(grantee->AvailableRights()->GetByRight("f"), nullptr) << "grantees are not finalized";
}

// The definition files of the session pointed at a temporary folder.
struct DefinitionsFolder {
  // The folder member is complete before this body runs, so its path can be used. The session's
  // setting is not put back, so the session stays tied to this folder.
  explicit DefinitionsFolder(TFakeRecordSession& session) { session.Options().DefinitionsDir = folder.path(); }
  // The temporary stream is destroyed at the end of the statement, which closes the file before a
  // later step reads it.
  void Write(const std::string& file, const std::string& text) { std::ofstream(folder / file) << text; }
  // A class definition with these data fields.
  static std::string Definition(const std::string& name, std::initializer_list<const char*> fields) {
    // Static, because the table of bad files needs definition texts before a folder exists.
    TClassDefinition d;
    d.SetName(name);
    d.SetJavaScriptName("js");
    for (const char* f : fields) AddDataField(*d.Fields(), f);
    return d.ToString();
  }
  testing::TempDir folder;
};

// A secondary class takes its file's definition as it is and writes only ID, NAME, JSNAME
// and FLAGS of its class record: not the definition's category.
TEST(BootstrapClass, SecondaryClassesWriteOnlyTheirFields) {
  TFakeRecordSession session;
  RefPtr<TDataClass> classOfClasses = TDataClass::CreateChickenEggDataClass(&session);  // from the real file
  session.ChickenEgg = classOfClasses.get();
  // From here on the session finds only files written by this test, so the class of classes has to
  // be built above this line.
  DefinitionsFolder defs(session);
  TClassDefinition file;
  file.SetName("SYS$LOCAL");
  file.SetJavaScriptName("localization");
  file.SetCategory("Translations");
  AddDataField(*file.Fields(), "TEXT");
  defs.Write("$local.def", file.ToString());
  RefPtr<TDataClass> local = TDataClass::CreateChickenEggLocalization(&session);
  EXPECT_EQ(local->GetDefinition()->GetCategory(), "Translations");
  EXPECT_EQ(local->GetCategory(), "");
  EXPECT_EQ(local->GetName(), "SYS$LOCAL");
  EXPECT_EQ(local->GetJSName(), "localization");
  // Fields were written while building, yet none may count as changed: the new class must look
  // like one read from storage.
  for (int32_t k = 0; k < local->FieldCount(); ++k) EXPECT_FALSE(local->GetValueIsChangedByIndex(k)) << k;
  EXPECT_FALSE(local->IsModified());
}

TEST(BootstrapClass, BadDefinitionFilesRaiseClearly) {
  // The rows for a missing file write an unrelated other.def, so the folder exists but lacks the
  // file that is asked for. The row without FLAGS expects both the file and the field in the
  // message.
  const struct {
    const char* name;
    const char* file;                          // the one file written (the others stay missing)
    std::string text;
    RefPtr<TDataClass> (*build)(TRecordSession*);
    std::vector<std::string> expected;         // parts of the message
  } cases[] = {
      {"a missing file", "other.def", "", &TDataClass::CreateChickenEggDataClass, {"$class.def"}},
      {"text that is no definition", "$class.def", "not a definition", &TDataClass::CreateChickenEggDataClass, {"XML"}},
      {"the class of classes lacks a field it writes", "$class.def",
       DefinitionsFolder::Definition("SYS$CLASS", {"ID", "NAME", "LABEL", "JSNAME"}),
       &TDataClass::CreateChickenEggDataClass, {"\"$class.def\"", "FLAGS"}},
      {"a missing grantee file", "other.def", "", &TDataClass::CreateChickenEggGrantee, {"$grantee.def"}},
      {"a missing localization file", "other.def", "", &TDataClass::CreateChickenEggLocalization, {"$local.def"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new session for each row, since the row replaces both its class of classes and its folder.
    TFakeRecordSession session;
    RefPtr<TDataClass> classOfClasses = TDataClass::CreateChickenEggDataClass(&session);  // from the real file
    session.ChickenEgg = classOfClasses.get();
    DefinitionsFolder defs(session);
    defs.Write(c.file, c.text);
    const std::string message = ThrownMessage([&] { c.build(&session); });
    // Checked on its own, so that a build that raises nothing is reported as such.
    EXPECT_NE(message, "<nothing raised>");
    for (const std::string& part : c.expected) EXPECT_NE(message.find(part), std::string::npos) << message;
  }
}

}  // namespace
}  // namespace velmoran::test
