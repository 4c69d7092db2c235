/*
 * Exercises class records against a recording session and checks three kinds of result: the
 * record's own state, the two class lists, and the requests the session logged. A test usually
 * builds its record through DataClassFixture, changes, saves, deletes or copies it, and then reads
 * those results back. The session's class list matters beyond bookkeeping, because base classes,
 * effective applications and log classes are looked up there by name. Order counts in the set-up:
 * a definition made before the class is named takes the name over, while one made afterwards stays
 * nameless. Tests that touch folders work below the fixture's own cache root.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "common/base/base_error.h"
#include "common/base/var_utils.h"
#include "common/services/environment.h"
#include "data_class_fixture.h"
#include "support/record_event_recorder.h"
#include "support/temp_env.h"

namespace velmoran::test {
namespace {

// The requests of the log that begin with the path.
std::vector<std::string> Requests(const TFakeRecordSession& session, const std::string& path) {
  // The match is on the start of the line, so a path also finds requests whose path merely begins
  // with it. The lines keep the order in which they were logged, which lets a caller check both
  // the count and the text of the first.
  std::vector<std::string> found;
  for (const std::string& line : session.Log())
    if (line.rfind(path, 0) == 0) found.push_back(line);
  return found;
}

// ---- Identity and flags ---------------------------------------------------------------------

TEST(DataClass, FreshClassRecordLogsChangesAndCarriesAclsAndHashes) {
  DataClassFixture fx;
  RefPtr<TDataClass> c = fx.NewClass();
  // 0x80C00 is bits 19, 11 and 10, which is why change logging, record integrity and security
  // answer true below while bit 9, the document bit, answers false.
  EXPECT_EQ(c->GetFlags(), 0x80C00);
  EXPECT_TRUE(c->HasSecurity());
  EXPECT_TRUE(c->HasRecordIntegrity());
  EXPECT_TRUE(c->IsLoggingChanges());
  EXPECT_FALSE(c->IsDocumentClass());
  EXPECT_TRUE(c->IsDataClass());
  EXPECT_EQ(c->ObjectType(), "CLASS");
  EXPECT_EQ(c->DataClass(), fx.session.GetChickenEggDataClass()) << "a record of the class of classes";
}

// Checks each operation twice, with its bit as the sole one set and with its bit as the sole one
// clear. The first shows that the bit is enough, the second that no other bit can stand in for it.
TEST(DataClass, EachFlagBitAnswersItsOperation) {
  struct Case {
    int bit;
    bool (TDataClass::*test)();
    const char* name;
  };
  // Bit 9 appears twice because having files and being a document class are the same flag. Bit 20
  // has no row here.
  const Case cases[] = {
      {9, &TDataClass::HasFiles, "HasFiles"},
      {9, &TDataClass::IsDocumentClass, "IsDocumentClass"},
      {10, &TDataClass::HasSecurity, "HasSecurity"},
      {11, &TDataClass::HasRecordIntegrity, "HasRecordIntegrity"},
      {12, &TDataClass::IsMonitoredUserAccess, "IsMonitoredUserAccess"},
      {13, &TDataClass::IsCustomClass, "IsCustomClass"},
      {14, &TDataClass::IsMemoryClass, "IsMemoryClass"},
      {15, &TDataClass::HasDetails, "HasDetails"},
      {16, &TDataClass::IsFilesCompressed, "IsFilesCompressed"},
      {17, &TDataClass::IsFilesEncrypted, "IsFilesEncrypted"},
      {18, &TDataClass::HasFileIntegrity, "HasFileIntegrity"},
      {19, &TDataClass::IsLoggingChanges, "IsLoggingChanges"},
      {21, &TDataClass::DontCheckSQL, "DontCheckSQL"},
      {22, &TDataClass::UseRecycleBin, "UseRecycleBin"},
  };
  DataClassFixture fx;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RefPtr<TDataClass> on = fx.Stored(kClassID, "NOTE", 1 << c.bit);
    // The complement sets the other 31 bits, the sign bit included, so FLAGS is negative here. For
    // bit 10 the value is 0xFFFFFBFF, and HasSecurity must still answer false.
    RefPtr<TDataClass> off = fx.Stored(kClassID, "NOTE", ~(1 << c.bit));
    EXPECT_TRUE(((*on).*c.test)());
    EXPECT_FALSE(((*off).*c.test)());
  }
  // IsDataClass is the opposite of IsDocumentClass and has no bit of its own, so it cannot be a
  // row of the table.
  RefPtr<TDataClass> document = fx.Stored(kClassID, "DOC", 1 << 9);
  EXPECT_FALSE(document->IsDataClass());
}

// 0x800 is bit 11, record integrity. Without it FieldIndex answers -1 for RHASH although the
// definition has that field at position 1, so -1 must not be read as proof that the field is
// absent.
TEST(DataClass, HashPositionOnlyWithRecordIntegrity) {
  DataClassFixture fx;
  for (const int32_t flags : {0, 0x800}) {
    SCOPED_TRACE(flags);
    RefPtr<TDataClass> c = fx.NewClass();
    c->SetName("NOTE");
    AddDataField(*c->GetDefinition()->Fields(), "ID", dtFixString);
    AddDataField(*c->GetDefinition()->Fields(), "RHASH", dtFixString);
    AddDataField(*c->GetDefinition()->Fields(), "NAME");
    // FLAGS is set before the first FieldIndex call of the test, so the positions are asked for
    // under the flags being tried.
    c->SetFlags(flags);
    EXPECT_EQ(c->FieldIndex(TSystemField::ID), 0);
    EXPECT_EQ(c->FieldIndex(TSystemField::RHASH), flags ? 1 : -1);
    EXPECT_EQ(c->GetNormalizedFields()->IndexOfName("RHASH"), 1) << "the field itself is there";
  }
}

// Sets the values with the named setters and reads each one twice, through its getter and by field
// name, which shows that both reach the same stored field. GetBase and GetBaseClassName share
// BASE.
TEST(DataClass, ClassValuesAreReadThroughTheClassOfClasses) {
  DataClassFixture fx;
  RefPtr<TDataClass> c = fx.NewClass();
  c->SetName("INVOICE");
  c->SetLabel("Invoices");
  c->SetDescription("what was sold");
  c->SetCategory("Sales");
  c->SetIconName("invoice");
  c->SetBase("DOCUMENT");
  const struct {
    std::string (TDataClass::*get)();
    const char* field;
    const char* expected;
  } cases[] = {
      {&TDataClass::GetName, "NAME", "INVOICE"},
      {&TDataClass::GetLabel, "LABEL", "Invoices"},
      {&TDataClass::GetDescription, "DESCRIPTION", "what was sold"},
      {&TDataClass::GetCategory, "CAT", "Sales"},
      {&TDataClass::GetIconName, "ICON", "invoice"},
      {&TDataClass::GetBase, "BASE", "DOCUMENT"},
      {&TDataClass::GetBaseClassName, "BASE", "DOCUMENT"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.field);
    EXPECT_EQ(((*c).*k.get)(), k.expected);
    EXPECT_EQ(V2Str(c->GetValueByName(k.field)), k.expected);
  }
  // Null is written straight into the field here, since SetName takes a text. The getter has to
  // turn it into an empty string.
  c->InternalSetValueByIndex(c->IndexOfField("NAME"), Variant::Null(), false);
  EXPECT_EQ(c->GetName(), "") << "null reads as empty";
}

// The test is a case-sensitive match on the prefixes SYS$ and LOG$. The bare prefix \"SYS$\"
// already counts, \"SYS\" without the dollar sign does not, and neither does a prefix that starts
// later in the name, as in \"XSYS$\".
TEST(DataClass, SystemClassNames) {
  const struct {
    const char* name;
    bool expected;
  } cases[] = {
      {"SYS$X", true}, {"LOG$DEFAULT", true}, {"SYS$", true},  {"sys$X", false},
      {"Log$X", false}, {"SYS", false},       {"", false},      {"XSYS$", false},
  };
  DataClassFixture fx;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fx.Stored(kClassID, c.name, 0)->IsSystemClass(), c.expected);
  }
}

// A value counts as a class object only if it holds the class record itself. A plain record that
// belongs to the class is an object too, yet it is turned down like a text or an empty value.
TEST(DataClass, DataClassObjectsInValues) {
  DataClassFixture fx;
  RefPtr<TDataClass> c = fx.Stored(kClassID, "NOTE", 0);
  RefPtr<TDataRecord> plain = New<TDataRecord>(&fx.session, c.get(), nullptr);
  const struct {
    const char* name;
    Variant value;
    TDataClass* expected;
  } cases[] = {
      {"a class", c->AsVariant(), c.get()},
      {"a record of the class", plain->AsVariant(), nullptr},
      {"a text", Variant("NOTE"), nullptr},
      {"nothing", Variant(), nullptr},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    // Both out variables start out pointing at the class, so the null expected after a miss proves
    // that the call cleared them. Starting from null would hide a call that left them untouched.
    RefPtr<IDataClass> asInterface(c.get());
    TDataClass* asObject = c.get();
    EXPECT_EQ(TDataClass::IsDataClassObject(k.value, asInterface), k.expected != nullptr);
    EXPECT_EQ(TDataClass::IsDataClassObject(k.value, asObject), k.expected != nullptr);
    EXPECT_EQ(asObject, k.expected);
    EXPECT_EQ(asInterface.get(), k.expected ? static_cast<IDataClass*>(k.expected) : nullptr);
  }
}

// ---- Renaming and relabelling ---------------------------------------------------------------

TEST(DataClass, StoredSystemClassesKeepTheirName) {
  const std::string rename = "You cannot rename system data class NOTE because it is necessary for the proper "
                             "functioning of the system.";
  // Three things must come together for a refusal: the record is stored, its ID begins with 26
  // zeros, and the new name differs from the old one, letter case included. The last row has a 1
  // as its 26th digit, so that ID is an ordinary one and the rename goes through.
  const struct {
    const char* name;
    bool stored;
    std::string id;
    const char* newName;
    std::string error;  // empty: renamed
  } cases[] = {
      {"a stored system class", true, kSystemClassID, "OTHER", rename},
      {"its own name again", true, kSystemClassID, "NOTE", ""},
      {"the name in other letter case", true, kSystemClassID, "note", rename},
      {"a new record with a system id", false, kSystemClassID, "OTHER", ""},
      {"a non-zero digit among the first 26", true, std::string(25, '0') + "1000000", "OTHER", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DataClassFixture fx;
    RefPtr<TDataClass> cls = fx.Stored(c.id, "NOTE", 0);
    // Stored has already marked the record as stored. Putting the status back to new leaves the
    // system ID in place, so this row differs from the first in the status alone.
    if (!c.stored) cls->SetStatus(usNew);
    if (c.error.empty()) {
      EXPECT_NO_THROW(cls->SetName(c.newName));
      EXPECT_EQ(cls->GetName(), c.newName);
      continue;
    }
    // The exception is caught by hand because its message, method and severity are all checked. If
    // nothing is thrown, ADD_FAILURE reports it, and the name is still compared after the block.
    try {
      cls->SetName(c.newName);
      ADD_FAILURE() << "renamed";
    } catch (const EClientError& e) {
      EXPECT_EQ(e.Message(), c.error);
      EXPECT_EQ(e.Method(), "SetName");
      EXPECT_EQ(e.Severity(), esWarning);
    }
    EXPECT_EQ(cls->GetName(), "NOTE");
  }
}

// With a definition present, the first rename carries the name into it and derives the script name
// in lower case: Invoice gives invoice. The second rename finds a script name already there and
// leaves it alone.
TEST(DataClass, RenamingDefaultsTheScriptNameOnlyWithALoadedDefinition) {
  DataClassFixture fx;
  RefPtr<TDataClass> loaded = fx.NewClass();
  loaded->GetDefinition();
  loaded->SetName("Invoice");
  EXPECT_EQ(loaded->GetJSName(), "invoice");
  EXPECT_EQ(loaded->GetDefinition()->GetName(), "Invoice");
  EXPECT_EQ(loaded->GetDefinition()->GetJavaScriptName(), "invoice");
  loaded->SetName("Bill");
  EXPECT_EQ(loaded->GetJSName(), "invoice") << "a script name once set is kept";

  // Without a definition the rename leaves the script name empty. It must not create the
  // definition as a side effect either, which the last check of the test covers.
  RefPtr<TDataClass> notLoaded = fx.NewClass();
  notLoaded->SetName("Invoice");
  EXPECT_EQ(notLoaded->GetJSName(), "");
  EXPECT_FALSE(notLoaded->IsDefinitionCreated());
}

// Class folders below the fixture's cache root.
struct CacheRootFixture : DataClassFixture {
  // The label is used as a relative path, so a label with slashes such as Notes/Old means nested
  // folders.
  std::string Folder(const std::string& label) const { return root.path() + "/Classes/" + label; }
  static void Put(const std::string& folder, const std::string& file) {
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/" + file) << "x";
  }
};

// A class keeps its cached files in a folder named after its label, so a new label has to take the
// folder along. Each block uses a fresh fixture, and with it a fresh cache root, so that folders
// of one case cannot affect the next.
TEST(DataClass, RelabellingMovesTheCacheFolder) {
  namespace fs = std::filesystem;
  {
    SCOPED_TRACE("another label");
    CacheRootFixture fx;
    RefPtr<TDataClass> c = fx.Stored(kClassID, "Notes", 0);
    fx.Put(fx.Folder("Notes"), "class.xml");
    c->SetLabel("Memos");
    EXPECT_FALSE(fs::exists(fx.Folder("Notes")));
    EXPECT_TRUE(fs::exists(fx.Folder("Memos") + "/class.xml"));
  }
  {
    SCOPED_TRACE("only the letter case differs: nothing is deleted");
    // On a file system that ignores letter case, Notes and NOTES are one folder. Clearing the
    // target before the move, as is right for a different label, would then delete the very files
    // that should be kept.
    CacheRootFixture fx;
    RefPtr<TDataClass> c = fx.Stored(kClassID, "Notes", 0);
    fx.Put(fx.Folder("Notes"), "class.xml");
    c->SetLabel("NOTES");
    EXPECT_TRUE(fs::exists(fx.Folder("NOTES") + "/class.xml"));
    EXPECT_EQ(c->GetLabel(), "NOTES");
  }
  {
    SCOPED_TRACE("a folder of the new label is replaced");
    CacheRootFixture fx;
    RefPtr<TDataClass> c = fx.Stored(kClassID, "Notes", 0);
    fx.Put(fx.Folder("Notes"), "class.xml");
    // The file stale.js exists only in the target folder. Its absence afterwards shows that the
    // old content is dropped and not merged with the moved files.
    fx.Put(fx.Folder("Memos"), "stale.js");
    c->SetLabel("Memos");
    EXPECT_TRUE(fs::exists(fx.Folder("Memos") + "/class.xml"));
    EXPECT_FALSE(fs::exists(fx.Folder("Memos") + "/stale.js"));
  }
  {
    // Into the old folder, out of it, below a folder that does not exist yet.
    const struct {
      const char* from;
      const char* to;
    } moves[] = {{"Notes", "Notes/Old"}, {"Notes/Old", "Notes"}, {"Notes", "Archive/2024/Notes"}};
    for (const auto& m : moves) {
      SCOPED_TRACE(std::string(m.from) + " to " + m.to);
      CacheRootFixture fx;
      RefPtr<TDataClass> c = fx.Stored(kClassID, "Notes", 0);
      // The folder does not exist yet, so this only gives the class its starting label. The file
      // is put in place afterwards, and the second SetLabel is the move under test.
      c->SetLabel(m.from);
      fx.Put(fx.Folder(m.from), "class.xml");
      c->SetLabel(m.to);
      EXPECT_EQ(c->GetLabel(), m.to);
      EXPECT_TRUE(fs::exists(fx.Folder(m.to) + "/class.xml"));
      // Counts the entries directly below Classes. The three moves should leave just Notes, Notes
      // and Archive in turn, so a second entry would be a leftover from moving a folder into or
      // out of itself.
      EXPECT_EQ(std::distance(fs::directory_iterator(fx.root.path() + "/Classes"), fs::directory_iterator()),
                1)
          << "no temporary folder is left behind";
    }
  }
  {
    SCOPED_TRACE("a folder that cannot move keeps the label");
    CacheRootFixture fx;
    RefPtr<TDataClass> c = fx.Stored(kClassID, "Notes", 0);
    fx.Put(fx.Folder("Notes"), "class.xml");
    fx.Put(fx.root.path() + "/Classes", "Archive");  // a file where a parent folder must go
    EXPECT_ANY_THROW(c->SetLabel("Archive/Notes"));
    // Label and folder must still agree after a failed move. If the label had changed while the
    // files stayed in Notes, the class would look for its cached files in a folder that is not
    // there.
    EXPECT_EQ(c->GetLabel(), "Notes");
    EXPECT_TRUE(fs::exists(fx.Folder("Notes") + "/class.xml"));
  }
  {
    SCOPED_TRACE("without a folder only the label changes");
    CacheRootFixture fx;
    RefPtr<TDataClass> c = fx.Stored(kClassID, "Notes", 0);
    c->SetLabel("Memos");
    EXPECT_EQ(c->GetLabel(), "Memos");
    EXPECT_FALSE(fs::exists(fx.Folder("Memos")));
  }
}

// ---- Related classes and applications -------------------------------------------------------

TEST(DataClass, BaseAndRootClassesComeFromTheSessionList) {
  DataClassFixture fx;
  RefPtr<TDataClass> top = fx.Listed(kClassID, "DOCUMENT", 0);
  RefPtr<TDataClass> middle = fx.Listed("6" + std::string(31, '0'), "INVOICE", 0, "DOCUMENT");
  // The leaf itself is in no list. Only the classes it names as bases need to be listed, since
  // those are what the look-up by name has to find.
  RefPtr<TDataClass> leaf = fx.Stored("7" + std::string(31, '0'), "CREDIT", 0, "INVOICE");
  EXPECT_EQ(leaf->GetBaseClass().get(), static_cast<IDataClass*>(middle.get()));
  EXPECT_EQ(leaf->GetRootClass().get(), static_cast<IDataClass*>(top.get()));
  // A class without a base is its own root, so the answer here is the class and not null.
  EXPECT_EQ(top->GetRootClass().get(), static_cast<IDataClass*>(top.get()));

  // MISSING is in no list at first, so the base is null. Once a class of that name is listed, the
  // same orphan finds it, which means that a failed look-up must not be remembered.
  RefPtr<TDataClass> orphan = fx.Stored(kClassID, "ORPHAN", 0, "MISSING");
  EXPECT_EQ(orphan->GetBaseClass(), nullptr);
  fx.Listed("8" + std::string(31, '0'), "MISSING", 0);
  EXPECT_NE(orphan->GetBaseClass(), nullptr) << "a class not found is looked up again";

  // Clearing the base stores null in BASE and not an empty text. Setting a class stores its name,
  // so the link is kept by name in the record.
  leaf->SetBaseClass(nullptr);
  EXPECT_TRUE(leaf->GetValueByName("BASE").IsNull());
  leaf->SetBaseClass(top.get());
  EXPECT_EQ(leaf->GetBaseClassName(), "DOCUMENT");
}

// A names B as its base and B names A. The walk to the root and the walk for the editor
// application both have to stop by themselves; without a guard against loops this test would never
// return.
TEST(DataClass, BaseChainsThatLoopEnd) {
  DataClassFixture fx;
  RefPtr<TDataClass> a = fx.Listed(kClassID, "A", 0, "B");
  RefPtr<TDataClass> b = fx.Listed("6" + std::string(31, '0'), "B", 0, "A");
  EXPECT_NE(a->GetRootClass(), nullptr);
  EXPECT_EQ(a->EffectiveEditorApp(), "");
  // The two now hold each other as cached base classes; the test lets them go.
  a->SetBaseClass(nullptr);
  b->SetBaseClass(nullptr);
}

// The topmost base decides, and its answer holds even when it is empty and the class has an
// application of its own. SYS$APP is the exception: asked directly it gives its own value in spite
// of a base, and as a base it passes that value down.
TEST(DataClass, EffectiveApplications) {
  const struct {
    const char* name;
    const char* className;
    const char* baseName;  // "" for none
    const char* baseApp;
    const char* ownApp;
    const char* expected;
  } cases[] = {
      {"the base's even when its own is set", "NOTE", "BASE", "baseEditor", "ownEditor", "baseEditor"},
      {"the base's when its own is empty", "NOTE", "BASE", "baseEditor", "", "baseEditor"},
      {"the topmost base's even when empty", "NOTE", "BASE", "", "ownEditor", ""},
      {"its own without a base", "NOTE", "", "", "ownEditor", "ownEditor"},
      {"SYS$APP answers its own even when empty", "SYS$APP", "BASE", "baseEditor", "", ""},
      {"a class derived from SYS$APP gets that of SYS$APP", "NOTE", "SYS$APP", "appEditor", "", "appEditor"},
      {"that of SYS$APP also when the class names its own", "NOTE", "SYS$APP", "appEditor", "ownEditor",
       "appEditor"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DataClassFixture fx;
    if (*c.baseName) {
      RefPtr<TDataClass> base = fx.Listed("6" + std::string(31, '0'), c.baseName, 0);
      base->GetDefinition()->SetEditorApp(c.baseApp);
      base->GetDefinition()->SetSearchApp(c.baseApp);
    }
    RefPtr<TDataClass> cls = fx.Stored(kClassID, c.className, 0, c.baseName);
    // Both applications get the same text, on the base as well as here, so one expected column
    // serves the editor and the search application.
    cls->GetDefinition()->SetEditorApp(c.ownApp);
    cls->GetDefinition()->SetSearchApp(c.ownApp);
    EXPECT_EQ(cls->EffectiveEditorApp(), c.expected);
    EXPECT_EQ(cls->EffectiveSearchApp(), c.expected);
  }
}

// Bit 19, 0x80000, switches logging on and comes first: without it a named log class is ignored.
// With it the named class is used if the list has it, otherwise LOG$DEFAULT.
TEST(DataClass, LogClass) {
  const struct {
    const char* name;
    int32_t flags;
    const char* named;     // the definition's log class
    const char* expected;  // "" for none
  } cases[] = {
      {"without bit 19 none, even when one is named", 0, "LOG$NOTES", ""},
      {"bit 19 and none named", 0x80000, "", "LOG$DEFAULT"},
      {"bit 19 and a named class", 0x80000, "LOG$NOTES", "LOG$NOTES"},
      {"bit 19 and a named class the list lacks", 0x80000, "LOG$GONE", "LOG$DEFAULT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DataClassFixture fx;
    // Both log classes are listed in every case. The empty answer in the first row therefore comes
    // from the flag and not from a class that could not be found.
    fx.Listed("6" + std::string(31, '0'), "LOG$DEFAULT", 0);
    fx.Listed("7" + std::string(31, '0'), "LOG$NOTES", 0);
    RefPtr<TDataClass> cls = fx.Stored(kClassID, "NOTE", c.flags);
    cls->GetDefinition()->SetLogClass(c.named);
    RefPtr<IDataClass> log = cls->GetLogClass();
    EXPECT_EQ(log ? log->GetName() : std::string(), c.expected);
  }
}

TEST(DataClass, FieldsOfADefinitionWithoutNameAreThoseOfTheClass) {
  DataClassFixture fx;
  RefPtr<TDataClass> named = fx.NewClass();
  named->SetName("NOTE");  // before the definition was made
  AddDataField(*named->GetDefinition()->Fields(), "MEMO");
  ASSERT_EQ(named->GetDefinition()->GetName(), "");
  // The definition has no name, yet its MEMO field must show up at position 0 and the field list
  // must carry the name of the class record instead.
  EXPECT_EQ(named->GetNormalizedFields()->IndexOfName("MEMO"), 0);
  EXPECT_EQ(named->GetNormalizedFields()->GetDataClass(), "NOTE");

  RefPtr<TDataClass> stored = fx.Stored(kClassID, "DOC", 1 << 9);  // nothing was fetched
  EXPECT_GE(stored->FieldIndex(TSystemField::VER), 0) << "only the fields its list adds";
}

TEST(DataClass, DependencyListsAnswerEmpty) {
  DataClassFixture fx;
  RefPtr<TDataClass> c = fx.NewClass();
  // The lists themselves are never null for a new class, so a caller can ask for the count
  // directly.
  ASSERT_NE(c->GetClassesDependOnMe(), nullptr);
  ASSERT_NE(c->GetIDependOnClasses(), nullptr);
  EXPECT_EQ(c->GetClassesDependOnMe()->Count(), 0);
  EXPECT_EQ(c->GetIDependOnClasses()->Count(), 0);
}

// The search mask takes a query and hands the chosen record on; without the session's script
// context it fails its assertion and calls neither callback.
TEST(DataClass, TheSearchMaskNeedsTheScriptContext) {
  DataClassFixture fx;
  RefPtr<TDataClass> c = fx.NewClass();
  bool called = false;
  try {
    c->ShowSearchMask(
        static_cast<IQuery*>(nullptr), [&](const RefPtr<TDataRecord>&) { called = true; },
        [&](TErrorData*) { called = true; });
    ADD_FAILURE() << "opened";
  } catch (const EAssertionFailed& e) {
    EXPECT_NE(std::string(e.what()).find("Cannot open the search mask without JSContext!"), std::string::npos)
        << e.what();
  }
  // The error callback stays silent too: the failed assertion reaches the caller as an exception
  // and not through that callback.
  EXPECT_FALSE(called);
}

// ---- Saving and deleting --------------------------------------------------------------------

// A new class record with its definition, ID, NAME and FLAGS, in edit.
RefPtr<TDataClass> NewNamedClass(DataClassFixture& fx, int32_t flags) {
  RefPtr<TDataClass> c = fx.NewClass();
  // The definition has to exist before SetName, because a rename passes the name on only to a
  // definition that is already there. Otherwise the definition sent by a save would have no name.
  c->GetDefinition();
  c->InternalSetValueByIndex(c->IndexOfField("ID"), Variant(kClassID), false);
  c->SetName("NOTE");
  c->SetLabel("Notes");
  c->SetFlags(flags);
  return c;
}

TEST(DataClassSave, AddSendsTheRecordAndTheClassTexts) {
  DataClassFixture fx;
  RefPtr<TDataClass> c = NewNamedClass(fx, 0);
  AddDataField(*c->GetDefinition()->Fields(), "MEMO");
  c->SetScript("var x = 1;");
  c->SetAttributesLayoutCode("layout()");
  // Marked by hand so that the check after the save means something: a successful save has to
  // clear the mark again.
  c->GetDefinition()->SetIsModified(true);
  c->Save();
  const auto adds = Requests(fx.session, "/dataclass/add");
  ASSERT_EQ(adds.size(), 1u);
  EXPECT_EQ(adds[0].rfind("/dataclass/add tid=0 ID=" + kClassID + " fields{", 0), 0u) << adds[0];
  EXPECT_NE(adds[0].find("NAME='NOTE'"), std::string::npos) << adds[0];
  EXPECT_NE(adds[0].find("} definition layout SCRIPT changedFields"), std::string::npos) << adds[0];
  EXPECT_EQ(fx.session.ClassTexts.Script, "var x = 1;");
  EXPECT_EQ(fx.session.ClassTexts.Layout, "layout()");
  // The sent text is parsed back into a definition and not compared as text, so the test depends
  // on the name and fields in it and not on how they are written out.
  TClassDefinition sent;
  sent.FromString(fx.session.ClassTexts.Definition);
  EXPECT_EQ(sent.GetName(), "NOTE");
  EXPECT_EQ(sent.Fields()->IndexOfName("MEMO"), 0);
  EXPECT_FALSE(c->GetDefinition()->IsModified());
  EXPECT_EQ(c->Status(), usUnmodified);
}

TEST(DataClassSave, EditSendsTheVersionAndTheChangedValues) {
  DataClassFixture fx;
  RefPtr<TDataClass> c = fx.Stored(kClassID, "NOTE", 0);
  // VER is set directly and before Edit, so it does not count as a change of the user's. The
  // request should carry it after the braces of the changed fields, as the version that was
  // edited.
  c->InternalSetValueByIndex(c->IndexOfField("VER"), Variant("v1"), false);
  c->Edit();
  c->SetDescription("notes of the day");
  c->Save();
  const auto edits = Requests(fx.session, "/dataclass/edit");
  ASSERT_EQ(edits.size(), 1u);
  EXPECT_EQ(edits[0].rfind("/dataclass/edit tid=0 ID=" + kClassID + " unlock=true fields{", 0), 0u) << edits[0];
  EXPECT_NE(edits[0].find("DESCRIPTION='notes of the day'"), std::string::npos) << edits[0];
  EXPECT_NE(edits[0].find(" VER=v1 definition layout SCRIPT "), std::string::npos) << edits[0];
}

// 0x3C00 is bits 10 to 13. Bit 13 makes the class a custom one, and saving it drops bit 10
// (security) and bit 12 (monitoring), which leaves bits 11 and 13, or 0x2800. The request must
// still show the old state, because it is built before the bits are dropped.
TEST(DataClassSave, CustomClassesLoseAclsAndMonitoringAfterTheAttributesAreBuilt) {
  const struct {
    const char* name;
    bool stored;
    bool refused;
  } cases[] = {
      {"an added class", false, false},
      {"a refused add", false, true},
      {"an edited class", true, false},
      {"a refused edit", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::EventLog events;  // outlives the class, which tells it of its end
    DataClassFixture fx;
    RefPtr<TDataClass> cls = c.stored ? fx.Stored(kClassID, "NOTE", 0x3C00) : NewNamedClass(fx, 0x3C00);
    const std::string path = c.stored ? "/dataclass/edit" : "/dataclass/add";
    if (c.stored) {
      cls->Edit();
      cls->SetDescription("changed");
    }
    if (c.refused) fx.session.Refuse(path, "refused");
    // Remembered before the save because the two kinds of record start differently: the new class
    // has had SetFlags called on it, the stored one has not been given new flags.
    const bool flagsChanged = cls->GetValueIsChangedByName("FLAGS");
    RefPtr<testing::TEventRecorder> recorder = New<testing::TEventRecorder>("class", &events);
    // Subscribed after the set-up, so the changes made by SetFlags and SetDescription are not
    // heard and the recorder holds just the events from the save on.
    cls->Subscribe(recorder.get(), false);
    if (c.refused)
      EXPECT_THROW(cls->Save(), EServerError);
    else
      cls->Save();
    // Expected in all four cases: the bits are gone from the record even when the server refuses
    // the save.
    EXPECT_EQ(cls->GetFlags(), 0x2800);
    // Without status bookkeeping, but heard: a refused save leaves FLAGS as changed as it was.
    const std::string flagsChange = "class:AfterChange(" + std::to_string(cls->IndexOfField("FLAGS")) + ",FLAGS)";
    // Exactly one event means that both bits are dropped in a single write of FLAGS. Listeners do
    // not see a state in between with only one of them gone.
    EXPECT_EQ(std::count(events.begin(), events.end(), flagsChange), 1) << ::testing::PrintToString(events);
    if (c.refused) EXPECT_EQ(cls->GetValueIsChangedByName("FLAGS"), flagsChanged);
    if (c.refused && c.stored) EXPECT_FALSE(cls->GetValueIsChangedByName("FLAGS"));
    const auto sent = Requests(fx.session, path);
    ASSERT_EQ(sent.size(), 1u);
    // The attributes were built before the bits were dropped: a new class sends all its
    // values as they were, an edited one only what changed.
    EXPECT_EQ(sent[0].find("FLAGS=10240"), std::string::npos) << sent[0];
    // The edited class changed only its description, so FLAGS must not appear in the request at
    // all. The new class sends 15360, which is 0x3C00, the value before the drop; 10240 would be
    // 0x2800.
    if (c.stored)
      EXPECT_EQ(sent[0].find("FLAGS="), std::string::npos) << sent[0];
    else
      EXPECT_NE(sent[0].find("FLAGS=15360"), std::string::npos) << sent[0];
  }
}

// A save puts the class into the session's list and the user's list, but a class that a list
// already holds must not be appended again. Counting the occurrences catches a duplicate, which a
// plain look-up would miss.
TEST(DataClassSave, SavedClassJoinsEachListOnce) {
  const struct {
    const char* name;
    bool inSessionList;  // as a class that a list's Add made
    bool inUserList;
  } cases[] = {
      {"in no list yet", false, false},
      {"already in the session's list", true, false},
      {"already in both", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DataClassFixture fx;
    RefPtr<TDataClass> cls = NewNamedClass(fx, 0);
    if (c.inSessionList) fx.classes->AppendClass(cls.get());
    if (c.inUserList) fx.userClasses->AppendClass(cls.get());
    cls->Save();
    EXPECT_EQ(fx.classes->Occurrences(cls.get()), 1u);
    EXPECT_EQ(fx.userClasses->Occurrences(cls.get()), 1u);
  }
}

// Joining the lists and clearing the definition's modified mark must wait for the server's
// consent. After a refusal the class is still new and modified and stands in neither list, as
// before the save.
TEST(DataClassSave, RefusedAddChangesNoListAndKeepsTheDefinitionModified) {
  DataClassFixture fx;
  RefPtr<TDataClass> cls = NewNamedClass(fx, 0);
  cls->GetDefinition()->SetIsModified(true);
  fx.session.Refuse("/dataclass/add", "refused");
  EXPECT_THROW(cls->Save(), EServerError);
  EXPECT_TRUE(fx.classes->Empty());
  EXPECT_TRUE(fx.userClasses->Empty());
  EXPECT_TRUE(cls->GetDefinition()->IsModified());
  EXPECT_TRUE(cls->IsModified());
  EXPECT_TRUE(cls->IsNew());
}

TEST(DataClassDelete, StoredSystemClassesStay) {
  DataClassFixture fx;
  RefPtr<TDataClass> cls = fx.Listed(kSystemClassID, "SYS$APP", 0);
  try {
    cls->Delete();
    ADD_FAILURE() << "deleted";
  } catch (const EClientError& e) {
    EXPECT_EQ(e.Message(),
              "You cannot delete system data class SYS$APP because it is necessary for the proper functioning of "
              "the system.");
    EXPECT_EQ(e.Method(), "BeforeDelete");
    EXPECT_EQ(e.Severity(), esWarning);
  }
  // The refusal comes from BeforeDelete, so it has to happen before a request is built. The class
  // also stays in the list and is not marked as deleted.
  EXPECT_TRUE(fx.session.Log().empty()) << "nothing is sent";
  EXPECT_FALSE(cls->IsDeleted());
  EXPECT_EQ(fx.classes->Occurrences(cls.get()), 1u);
}

TEST(DataClassDelete, DeletedClassLeavesTheLists) {
  DataClassFixture fx;
  // The local reference keeps the record alive after the lists have let it go, so its pointer can
  // still be compared when the occurrences are counted.
  RefPtr<TDataClass> cls = fx.Listed(kClassID, "NOTE", 0);
  fx.userClasses->AppendClass(cls.get());
  cls->Delete();
  const auto deletes = Requests(fx.session, "/dataclass/delete");
  ASSERT_EQ(deletes.size(), 1u);
  EXPECT_EQ(deletes[0].rfind("/dataclass/delete tid=0 ID=" + kClassID + " NAME=NOTE changedFields", 0), 0u)
      << deletes[0];
  EXPECT_EQ(fx.classes->Occurrences(cls.get()), 0u);
  EXPECT_EQ(fx.userClasses->Occurrences(cls.get()), 0u);
}

// ---- Copying --------------------------------------------------------------------------------

TEST(DataClassCopy, OtherRecordsAreRefused) {
  DataClassFixture fx;
  RefPtr<TDataClass> cls = fx.Stored(kClassID, "NOTE", 0);
  // This record belongs to the class but is not a class record itself. Assign and Copy both go by
  // the type of the object and turn it down, each with its own message.
  RefPtr<TDataRecord> plain = New<TDataRecord>(&fx.session, cls.get(), nullptr);
  EXPECT_EQ(ThrownMessage([&] { cls->Assign(plain.get()); }), "TDataRecord cannot be assigned to TDataClass");
  EXPECT_EQ(ThrownMessage([&] { cls->Copy(plain.get()); }), "Cannot copy TDataRecord to TDataClass");
}

TEST(DataClassCopy, AssignTakesTheFieldsAndTheirPositions) {
  DataClassFixture fx;
  RefPtr<TDataClass> source = fx.Stored(kClassID, "NOTE", 0);
  // The order puts ID at position 1, behind MEMO, while the target below has it at 0. With equal
  // positions the test could not tell whether the assignment brought the new one along.
  for (const char* name : {"MEMO", "ID", "NAME"}) AddDataField(*source->GetDefinition()->Fields(), name);
  source->SetScript("script");
  source->SetAttributesLayoutCode("layout");
  ASSERT_EQ(source->FieldIndex(TSystemField::ID), 1);
  RefPtr<TDataClass> target = fx.Stored(kClassID, "NOTE", 0);
  AddDataField(*target->GetDefinition()->Fields(), "ID");
  // Asking before the assignment makes the target work out its positions from its old fields.
  // Assign then has to replace what was worked out, or ID would still be read at 0.
  ASSERT_EQ(target->FieldIndex(TSystemField::ID), 0);
  target->Assign(source.get());
  // The two lists must be different objects with the same number of fields. A shared list would
  // let a later change to the source's fields show up in the target.
  EXPECT_NE(target->GetNormalizedFields(), source->GetNormalizedFields()) << "a copy of its own";
  EXPECT_EQ(target->GetNormalizedFields()->Count(), source->GetNormalizedFields()->Count());
  EXPECT_EQ(target->FieldIndex(TSystemField::ID), 1) << "the records of the class read ID where it now is";
  EXPECT_EQ(target->GetDefinition()->Fields()->Count(), 3);
  EXPECT_EQ(target->GetScript(), "script");
  EXPECT_EQ(target->GetAttributesLayoutCode(), "layout");
}

}  // namespace
}  // namespace velmoran::test
