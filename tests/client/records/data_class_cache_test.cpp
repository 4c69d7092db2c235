/*
 * Checks when a data class takes its definition, layout code and script from cached files, when it
 * asks the server, and when it writes the files back. CacheFixture supplies both sources: Cache
 * puts files with a chosen time into the folder, and Answer sets what the fake session returns.
 * GetDefinition starts the load, while SaveClassMeta and Save write. The tests then look at the
 * session's log and at the files' times and contents to tell which path was taken. Files and
 * answer have to be in place before the class is first asked.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <vector>

#include "client/records/classes/class_meta_files.h"
#include "client/records/classes/data_classes.h"
#include "common/base/base_error.h"
#include "common/model/lookup_definition.h"
#include "common/services/environment.h"
#include "platform/confined_path.h"
#include "support/class_model_helpers.h"
#include "data_class_fixture.h"
#include "support/fake_record_session.h"
#include "support/temp_env.h"

namespace velmoran::test {
namespace {

using velmoran::testing::ReadFileText;
using velmoran::testing::ScopedEnv;
using velmoran::testing::TempDir;

// 2024-03-05 10:20:30.456 UTC, and one second earlier and later.
const TDateTime kModified = EncodeDateTime(2024, 3, 5, 10, 20, 30, 456);
// One second on either side of kModified, so that a file can be older or newer than the class
// without changing the class itself.
const TDateTime kSecondEarlier = EncodeDateTime(2024, 3, 5, 10, 20, 29, 456);
const TDateTime kSecondLater = EncodeDateTime(2024, 3, 5, 10, 20, 31, 456);

// A definition named after the class with one text field, as XML.
std::string DefinitionXml(const std::string& name, const std::string& field = "TITLE") {
  // The name doubles as a mark of origin: a test caches "CACHED", lets the server answer "SERVER",
  // and reads the name to see which one was loaded.
  TClassDefinition definition;
  definition.SetName(name);
  AddDataField(*definition.Fields(), field);
  return definition.ToString();
}

// Gives the time in whole milliseconds, the unit DateTimeToJSTime is compared in, or -1 when the
// path cannot be examined.
int64_t MTimeMs(const std::string& fileName) {
  struct stat st {};
  if (lstat(fileName.c_str(), &st) != 0) return -1;
  return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
}

// Each file of the folder with its time and content, one per line; empty without the folder.
std::string Snapshot(const std::string& folder) {
  if (!std::filesystem::exists(folder)) return {};
  std::string text;
  // The folder must end in a slash, as the names are appended directly. Contents are taken raw, so
  // a change from plain to enciphered would show as well.
  for (const std::string& name : velmoran::testing::FolderEntries(folder))
    text += name + " " + std::to_string(MTimeMs(folder + name)) + " " + ReadFileText(folder + name) + "\n";
  return text;
}

// The requests of the log that begin with the path.
size_t Requests(const TFakeRecordSession& session, const std::string& path) {
  size_t count = 0;
  // rfind with position 0 can match just at the start of the line, which makes it a prefix test.
  // The parameters logged behind the path, such as "tid=0 ID=...", do not matter.
  for (const std::string& line : session.Log())
    if (line.rfind(path, 0) == 0) ++count;
  return count;
}

// The class fixture with the cipher settings fixed.
struct CacheFixture : DataClassFixture {
  // Longer-lived than any class or file a test makes, so writing and reading in one test use the
  // same key and IV.
  ScopedEnv cipher{{"VELMORAN_FILE_KEY", std::string(32, 'k')}, {"VELMORAN_PASSWORD_IV", std::string(16, 'v')}};

  // A stored class record as the server gave it; its definition is not loaded.
  RefPtr<TDataClass> Stored(const std::string& id, const std::string& name, const std::string& label,
                            TDateTime modified) {
    RefPtr<TDataClass> c = NewClass();
    const auto set = [&](const char* field, const Variant& value) {
      // Values go in by field index, past the public setters such as SetLabel.
      c->InternalSetValueByIndex(c->IndexOfField(field), value, false);
    };
    set("ID", Variant(id));
    set("NAME", Variant(name));
    set("LABEL", Variant(label));
    set("MDAT", Variant::FromDate(modified));
    // Must come after the values are set: the setter tests read IsModified and need to start from
    // false.
    c->SetModified(false);
    return c;
  }
  // The stored class "NOTE" labelled "Notes", modified at kModified; definition not loaded.
  RefPtr<TDataClass> Note(const std::string& label = "Notes") {
    // The ID equals the one Answer puts on its item, so the answer belongs to this class.
    return Stored(kClassID, "NOTE", label, kModified);
  }
  // Ends in a slash because file names are appended to it. It is fixed to the label "Notes"; a
  // class made with another label has another folder.
  std::string Folder() const { return root.path() + "/Classes/Notes/"; }
  // Writes the class's files (plain) with the time.
  void Cache(const std::string& definition, const std::string& layout, const std::string& script,
             TDateTime time = kModified) {
    // The folder has to come first, as writing into a missing folder raises. The last argument of
    // the writes below is the developer mode, passed as true to get plain files whatever mode the
    // session is in.
    ForceClassFolder(Folder());
    WriteClassFile(Folder() + "class.xml", definition, time, true);
    WriteClassFile(Folder() + "layout.js", layout, time, true);
    WriteClassFile(Folder() + "script.js", script, time, true);
  }
  // The server's answer to a metadata request: one item with the texts.
  void Answer(const std::string& definition, const std::string& layout, const std::string& script) {
    // Builds a new list and replaces the previous one, so a test can call this again to mend a bad
    // answer.
    RefPtr<TClassMetadatas> metas = New<TClassMetadatas>();
    TClassMetadata* item = metas->Add();
    item->_id = kClassID;
    item->_definition = definition;
    item->_layout = layout;
    item->_script = script;
    session.Metadata = metas;
  }
};

// ---- The class folder -------------------------------------------------------------------

TEST(DataClassCache, FolderFollowsTheLabel) {
  CacheFixture fx;
  struct Case {
    const char* label;
    const char* folder;
  } cases[] = {
      {"Notes", "Notes/"},
      {"A/B", "A/B/"},
      {"A\\B", "A/B/"},
      {"../..", "_/_/"},
      {"", "_/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    RefPtr<TDataClass> note = fx.Note(c.label);
    EXPECT_EQ(note->CacheDir(), fx.root.path() + "/Classes/" + c.folder);
    // Even the label "../.." has to stay below the classes folder.
    EXPECT_TRUE(IsPathInside(fx.root.path() + "/Classes", note->CacheDir()));
  }
}

// ---- Reading and fetching the definition ------------------------------------------------

TEST(DataClassCache, DefinitionIsReadWhileTheFileIsAsNewAsTheClass) {
  struct Case {
    const char* name;
    TDateTime fileTime;
    bool fetched;
  } cases[] = {
      {"same time", kModified, false},
      {"one second later", kSecondLater, false},
      {"one second older", kSecondEarlier, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new fixture for each case, so files and log from the case before cannot count.
    CacheFixture fx;
    fx.Cache(DefinitionXml("CACHED"), "cached layout", "cached script", c.fileTime);
    fx.Answer(DefinitionXml("SERVER"), "server layout", "server script");
    RefPtr<TDataClass> note = fx.Note();
    // Has to come before the other checks, since this call decides between file and server. A file
    // one second newer than the class is still read; one second older leads to a fetch.
    EXPECT_EQ(note->GetDefinition()->GetName(), c.fetched ? "SERVER" : "CACHED");
    EXPECT_EQ(Requests(fx.session, "/dataclass/metadata"), c.fetched ? 1u : 0u);
    // Script and layout come from the same source as the definition, so one fetch replaces the
    // three texts together.
    EXPECT_EQ(note->GetScript(), c.fetched ? "server script" : "cached script");
    EXPECT_EQ(note->GetAttributesLayoutCode(), c.fetched ? "server layout" : "cached layout");
    // A fetched class rewrites its files with the class's time; a read one leaves them.
    for (const char* file : {"class.xml", "layout.js", "script.js"})
      EXPECT_EQ(MTimeMs(fx.Folder() + file), DateTimeToJSTime(c.fetched ? kModified : c.fileTime)) << file;
    // The file, not just the object, must hold the server's script after a fetch.
    EXPECT_EQ(ReadClassFile(fx.Folder() + "script.js"), c.fetched ? "server script" : "cached script");
  }
}

TEST(DataClassCache, MissingFilesAreFetchedAndWritten) {
  struct Case {
    const char* name;
    bool developerMode;
  } cases[] = {{"outside developer mode", false}, {"in developer mode", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CacheFixture fx;
    // Set before the class loads, because the mode in force at the fetch decides how the files are
    // written.
    fx.session.DeveloperMode = c.developerMode;
    fx.Answer(DefinitionXml("NOTE"), "", "export default {};");
    RefPtr<TDataClass> note = fx.Note();
    ASSERT_EQ(note->GetDefinition()->GetName(), "NOTE");
    // The whole log is compared, so the three texts must arrive with a single request.
    EXPECT_EQ(fx.session.Log(), std::vector<std::string>{"/dataclass/metadata tid=0 ID=" + kClassID});
    const std::string script = ReadFileText(fx.Folder() + "script.js");
    if (c.developerMode) {
      EXPECT_EQ(script, "export default {};");
    } else {
      EXPECT_TRUE(script.starts_with(kEncryptedClassTextMarker)) << script;
      EXPECT_TRUE(ReadFileText(fx.Folder() + "class.xml").starts_with(kEncryptedClassTextMarker));
    }
    EXPECT_EQ(ReadFileText(fx.Folder() + "layout.js"), "") << "an empty text is an empty file";
    // Reading gives back the same XML in both modes, which the raw checks above cannot show.
    EXPECT_EQ(ReadClassFile(fx.Folder() + "class.xml"), DefinitionXml("NOTE"));
    struct stat st {};
    ASSERT_EQ(stat(fx.Folder().c_str(), &st), 0);
    // The folder is open to its owner alone, and the files in it are read-only even for the owner.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(stat((fx.Folder() + "script.js").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0400u);
  }
}

TEST(DataClassCache, NewClassNeverTouchesItsFolder) {
  CacheFixture fx;
  // An answer is kept ready, so a class that asked by mistake would show "script" instead of an
  // empty text.
  fx.Answer(DefinitionXml("SERVER"), "layout", "script");
  RefPtr<TDataClass> c = fx.NewClass();
  // With a label the class has a folder name, so it is being new, and not a lack of a path, that
  // keeps it from the disk.
  c->SetLabel("Fresh");
  EXPECT_TRUE(c->GetDefinition()->Fields()->IsEmpty());
  EXPECT_EQ(c->GetScript(), "");
  EXPECT_EQ(c->GetAttributesLayoutCode(), "");
  EXPECT_TRUE(fx.session.Log().empty());
  // Not even the classes folder above may be created.
  EXPECT_FALSE(std::filesystem::exists(fx.root / "Classes"));
}

TEST(DataClassCache, EmptyAnswerLeavesAnEmptyDefinitionAndWritesNothing) {
  CacheFixture fx;
  // A list without items, which is different from having no list at all.
  fx.session.Metadata = New<TClassMetadatas>();
  RefPtr<TDataClass> note = fx.Note();
  EXPECT_TRUE(note->GetDefinition()->Fields()->IsEmpty());
  // The second call must find the empty definition kept from the first, or the request count below
  // would be 2.
  EXPECT_TRUE(note->GetDefinition()->Fields()->IsEmpty());
  EXPECT_EQ(Requests(fx.session, "/dataclass/metadata"), 1u) << "an empty answer is not asked again";
  EXPECT_FALSE(std::filesystem::exists(fx.Folder()));
}

TEST(DataClassCache, FailedLoadLeavesNoDefinitionAndTriesAgain) {
  struct Case {
    const char* name;
    // Prepares the broken state. It runs on a fresh fixture before the class is made, so the first
    // load meets it.
    std::function<void(CacheFixture&)> fault;
  };
  const Case cases[] = {
      {"fetch refused",
       [](CacheFixture& fx) { fx.session.Refuse("/dataclass/metadata", "server down"); }},
      {"server definition that does not parse",
       [](CacheFixture& fx) { fx.Answer("<definition", "layout", "script"); }},
      {"cached file that does not decipher",
       [](CacheFixture& fx) {
         // Written as plain text, so marker and rubbish land in the file unchanged and the reader
         // takes them for an enciphered text.
         fx.Cache(std::string(kEncryptedClassTextMarker) + "AAAA", "", "");
       }},
      {"cached file that does not parse", [](CacheFixture& fx) { fx.Cache("<definition", "", ""); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CacheFixture fx;
    c.fault(fx);
    // Taken after the fault is set up, since two of the cases put files there. In the others the
    // folder is missing and the snapshot is empty.
    const std::string before = Snapshot(fx.Folder());
    RefPtr<TDataClass> note = fx.Note();
    EXPECT_ANY_THROW(note->GetDefinition());
    // A half-loaded definition left behind would make the save below write its empty texts over
    // good files.
    EXPECT_FALSE(note->IsDefinitionCreated());
    // Saving now writes no empty text over the cache.
    note->SaveClassMeta();
    EXPECT_EQ(Snapshot(fx.Folder()), before);
    // Mended, the next call loads the definition.
    std::filesystem::remove(fx.Folder() + "class.xml");
    // With class.xml gone the next load has to fetch, so the answer must be a good one by now.
    // Where no file was cached, the removal above does nothing.
    fx.Answer(DefinitionXml("NOTE"), "layout", "script");
    EXPECT_EQ(note->GetDefinition()->GetName(), "NOTE");
  }
}

TEST(DataClassCache, MetadataThatDoesNotParseLeavesTheClassAsItWas) {
  CacheFixture fx;
  fx.Answer(DefinitionXml("NOTE"), "layout", "script");
  RefPtr<TDataClass> note = fx.Note();
  // The pointer is kept so that the test can later tell the same object from an equal replacement.
  TClassDefinition* definition = note->GetDefinition();
  const std::string before = Snapshot(fx.Folder());
  TClassMetadata bad;
  bad._id = kClassID;
  bad._definition = "<definition";
  bad._layout = "other layout";
  bad._script = "other script";
  // Layout and script of the item are usable by themselves, so the checks below show that nothing
  // is taken over before the definition has parsed.
  EXPECT_ANY_THROW(note->LoadClassMeta(&bad));
  EXPECT_EQ(note->GetDefinition(), definition);
  EXPECT_EQ(definition->GetName(), "NOTE");
  EXPECT_EQ(note->GetScript(), "script");
  EXPECT_EQ(note->GetAttributesLayoutCode(), "layout");
  // Files are left alone too, in time as well as in content.
  EXPECT_EQ(Snapshot(fx.Folder()), before);
}

TEST(DataClassCache, LookupsPointAtTheListedClass) {
  CacheFixture fx;
  RefPtr<TDataClass> customer = fx.Stored("6" + std::string(31, '0'), "CUSTOMER", "Customers", kModified);
  // The class must be in the list before the note's definition is loaded, because the lookup finds
  // its target there by name.
  fx.classes->AppendClass(customer.get());
  TClassDefinition definition;
  definition.SetName("NOTE");
  for (const char* target : {"CUSTOMER", "UNKNOWN"}) {
    TClassField* field = definition.Fields()->Add(std::string("REF_") + target, "", "", TDataClassField::Kind::LookUp,
                                                  dtVarString, Variant(), 32, 0, false, false, -1, {}, "", false, "",
                                                  false);
    // The lookup stores just a name here; the object behind it is filled in when the note loads
    // the definition.
    field->GetLookUp()->SetDataClass(target);
  }
  fx.Answer(definition.ToString(), "", "");
  RefPtr<TDataClass> note = fx.Note();
  TClassFields* fields = note->GetDefinition()->Fields();
  // The comparison is by address, so the casts go through IDataClass to reach the base that the
  // lookup's pointer refers to.
  EXPECT_EQ(fields->ByName("REF_CUSTOMER")->GetLookUp()->DataClassObject(),
            static_cast<IBaseInterface*>(static_cast<IDataClass*>(customer.get())));
  // An unlisted name leaves the pointer null and does not make the load fail.
  EXPECT_EQ(fields->ByName("REF_UNKNOWN")->GetLookUp()->DataClassObject(), nullptr);
}

TEST(DataClassCache, LabelsAreTranslatedAndTheCacheKeepsTheServersTexts) {
  CacheFixture fx;
  RefPtr<TDataClass> customer = fx.Stored("6" + std::string(31, '0'), "CUSTOMER", "Customers", kModified);
  fx.classes->AppendClass(customer.get());
  TClassDefinition definition;
  definition.SetName("NOTE");
  AddDataField(*definition.Fields(), "TITLE", dtVarString, 0, "Title");
  TClassField* ref = definition.Fields()->Add("REF_CUSTOMER", "", "Customer", TDataClassField::Kind::LookUp,
                                              dtVarString, Variant(), 32, 0, false, false, -1, {}, "", false, "",
                                              false);
  // The target's name also selects the translation table that is tried first for the fields added
  // below.
  ref->GetLookUp()->SetDataClass("CUSTOMER");
  AddDataField(*ref->GetLookUp()->GetFields(), "NAME", dtVarString, 0, "Name");
  AddDataField(*ref->GetLookUp()->GetFields(), "CITY", dtVarString, 0, "City");
  // The lookup's fields are translated by the customer's table first, then by the note's.
  fx.session.Translations = {{"NOTE", {{"Title", "Titel"}, {"Customer", "Kunde"}, {"City", "Ort"}}},
                             {"CUSTOMER", {{"Name", "Kundenname"}}}};
  fx.Answer(definition.ToString(), "", "");
  RefPtr<TDataClass> note = fx.Note();
  TClassFields* fields = note->GetDefinition()->Fields();
  EXPECT_EQ(fields->ByName("TITLE")->GetLabel(), "Titel");
  EXPECT_EQ(fields->ByName("REF_CUSTOMER")->GetLabel(), "Kunde");
  TClassFieldLookupDefinition* lookup = fields->ByName("REF_CUSTOMER")->GetLookUp();
  EXPECT_EQ(lookup->DataClassObject(), static_cast<IBaseInterface*>(static_cast<IDataClass*>(customer.get())));
  EXPECT_EQ(lookup->GetFields()->ByName("NAME")->GetLabel(), "Kundenname");
  // "City" is not in the CUSTOMER table, so it falls through to the NOTE table and becomes "Ort".
  // "Name" is found in the first table and needs no second look.
  EXPECT_EQ(lookup->GetFields()->ByName("CITY")->GetLabel(), "Ort");
  // The records of the class see the translated labels.
  EXPECT_EQ(note->GetNormalizedFields()->ByName("TITLE")->GetLabel(), "Titel");
  // The cached definition holds the server's labels; read again, it is translated again.
  const std::string cached = ReadClassFile(fx.Folder() + "class.xml");
  // The brackets tie the match to an element's content. The field name "TITLE" cannot match, since
  // the search is case-sensitive.
  EXPECT_NE(cached.find(">Title<"), std::string::npos) << cached;
  EXPECT_EQ(cached.find("Titel"), std::string::npos) << cached;
  // A second object for the same stored class. Had the file been written with "Titel", there would
  // be nothing left to translate from another language's table.
  RefPtr<TDataClass> again = fx.Note();
  EXPECT_EQ(again->GetDefinition()->Fields()->ByName("TITLE")->GetLabel(), "Titel");
  EXPECT_EQ(Requests(fx.session, "/dataclass/metadata"), 1u) << "the second class read the file";
}

TEST(DataClassCache, WithoutTranslationsTheLabelsStay) {
  CacheFixture fx;
  TClassDefinition definition;
  definition.SetName("NOTE");
  AddDataField(*definition.Fields(), "TITLE", dtVarString, 0, "Title");
  fx.Answer(definition.ToString(), "", "");
  RefPtr<TDataClass> note = fx.Note();
  EXPECT_EQ(note->GetDefinition()->Fields()->ByName("TITLE")->GetLabel(), "Title");
  // With no table for the class there is no localization object, so callers must expect null.
  EXPECT_EQ(note->Localization(), nullptr);
}

// ---- Layout code and script -------------------------------------------------------------

TEST(DataClassCache, TextsAreReadFromTheirFilesWithoutAsking) {
  CacheFixture fx;
  RefPtr<TDataClass> note = fx.Note();
  EXPECT_EQ(note->GetScript(), "") << "no file: empty";
  // The class has made no folder by itself, so it is made here before files are written.
  ForceClassFolder(fx.Folder());
  struct Case {
    const char* name;
    bool developerMode;
    bool enciphered;
  } cases[] = {
      {"plain file outside developer mode", false, false},
      {"enciphered file outside developer mode", false, true},
      {"plain file in developer mode", true, false},
      {"enciphered file in developer mode", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fx.session.DeveloperMode = c.developerMode;
    // The mode passed here sets the file's form and is independent of the session's mode. The four
    // rows thus cover both forms in both modes, including files left over from the other mode.
    WriteClassFile(fx.Folder() + "script.js", "let s = 1;", kModified, !c.enciphered);
    WriteClassFile(fx.Folder() + "layout.js", "let l = 2;", kModified, !c.enciphered);
    // A new object in each round, so the text comes from the file just written and not from an
    // earlier read.
    RefPtr<TDataClass> fresh = fx.Note();
    EXPECT_EQ(fresh->GetScript(), "let s = 1;");
    EXPECT_EQ(fresh->GetAttributesLayoutCode(), "let l = 2;");
  }
  // Covers the first read as well, where no file existed: a missing text alone is no reason to ask
  // the server.
  EXPECT_TRUE(fx.session.Log().empty());
}

TEST(DataClassCache, SettersMarkTheClassModifiedOnlyWhenTheTextDiffers) {
  CacheFixture fx;
  // Written once for all rounds. The setters change the object and not the files, so later rounds
  // still start from "script" and "layout".
  fx.Cache(DefinitionXml("NOTE"), "layout", "script");
  struct Case {
    const char* name;
    const char* script;
    const char* layout;
    bool modified;
  } cases[] = {
      {"the same texts", "script", "layout", false},
      {"other letter case", "Script", "Layout", true},
      {"other texts", "other", "other", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RefPtr<TDataClass> script = fx.Note();
    // The stored text is read first, so the setter has something to compare with.
    script->GetScript();
    script->SetScript(c.script);
    // The comparison is exact, so "Script" against "script" counts as a change.
    EXPECT_EQ(script->IsModified(), c.modified);
    EXPECT_EQ(script->GetScript(), c.script);
    // A separate object, because a flag already raised by the script would hide what the layout
    // setter does.
    RefPtr<TDataClass> layout = fx.Note();
    layout->GetAttributesLayoutCode();
    layout->SetAttributesLayoutCode(c.layout);
    EXPECT_EQ(layout->IsModified(), c.modified);
    EXPECT_EQ(layout->GetAttributesLayoutCode(), c.layout);
  }
}

// ---- Saving -----------------------------------------------------------------------------

TEST(DataClassCache, UnchangedTimeWritesNothing) {
  CacheFixture fx;
  fx.Cache(DefinitionXml("NOTE"), "layout", "script");
  RefPtr<TDataClass> note = fx.Note();
  // Loads the definition and then changes it. Without a loaded definition nothing would be written
  // anyway, and the test would prove nothing about the time.
  note->GetDefinition()->SetName("CHANGED");
  note->SetScript("changed script");
  note->SetAttributesLayoutCode("changed layout");
  const std::string before = Snapshot(fx.Folder());
  note->SaveClassMeta();
  // Equal times mean the files are taken as current, even though the three texts in memory now
  // differ from them.
  EXPECT_EQ(Snapshot(fx.Folder()), before);
}

TEST(DataClassCache, NewTimeWritesTheCachedTextsBack) {
  CacheFixture fx;
  fx.Cache(DefinitionXml("NOTE"), "layout", "script", kSecondEarlier);
  // Brings just class.xml up to the class's time. That is enough for the definition to be read
  // without a fetch, while layout and script stay one second behind.
  WriteClassFile(fx.Folder() + "class.xml", DefinitionXml("NOTE"), kModified, false);
  RefPtr<TDataClass> note = fx.Note();
  ASSERT_EQ(note->GetDefinition()->GetName(), "NOTE");
  note->SaveClassMeta();  // the texts were not read yet
  for (const auto& [file, text] : {std::pair{"layout.js", "layout"}, std::pair{"script.js", "script"}}) {
    SCOPED_TRACE(file);
    // The save must read the old files before it replaces them; writing the unread texts as they
    // stand in memory would empty both files.
    EXPECT_EQ(ReadClassFile(fx.Folder() + file), text);
    EXPECT_EQ(MTimeMs(fx.Folder() + file), DateTimeToJSTime(kModified));
  }
  EXPECT_TRUE(fx.session.Log().empty());
}

TEST(DataClassCache, SavingAClassSendsAndStampsTheCachedTexts) {
  CacheFixture fx;
  fx.session.User->SetAdministrator(true);
  fx.Cache(DefinitionXml("NOTE"), "layout", "script", kSecondEarlier);
  // Same start as in the test before: a current class.xml beside two older files.
  WriteClassFile(fx.Folder() + "class.xml", DefinitionXml("NOTE"), kModified, false);
  RefPtr<TDataClass> note = fx.Note();
  // Loads the definition but neither script nor layout, so Save has to fetch those two from their
  // files.
  note->GetDefinition();
  note->Edit();
  note->SetDescription("notes of the team");
  note->Save();
  // The texts must reach the server as well. Sending them unread would overwrite the stored script
  // and layout with nothing.
  EXPECT_EQ(fx.session.ClassTexts.Script, "script");
  EXPECT_EQ(fx.session.ClassTexts.Layout, "layout");
  const int64_t saved = DateTimeToJSTime(note->GetModificationDate());
  // Saving moves the modification date forward, which makes the cached files older than the class.
  EXPECT_GT(saved, DateTimeToJSTime(kModified));
  // With the new time on the three files, the next load can read them without a request.
  for (const char* file : {"class.xml", "layout.js", "script.js"}) EXPECT_EQ(MTimeMs(fx.Folder() + file), saved) << file;
  EXPECT_EQ(ReadClassFile(fx.Folder() + "script.js"), "script");
}

TEST(DataClassCache, ClassWithoutDefinitionWritesNothing) {
  CacheFixture fx;
  RefPtr<TDataClass> note = fx.Note();
  note->SaveClassMeta();
  EXPECT_FALSE(std::filesystem::exists(fx.root / "Classes"));
  // Now there are files older than the class, the state in which a class with a definition would
  // write.
  fx.Cache(DefinitionXml("NOTE"), "layout", "script", kSecondEarlier);
  const std::string before = Snapshot(fx.Folder());
  note->SaveClassMeta();
  EXPECT_EQ(Snapshot(fx.Folder()), before);
}

TEST(DataClassCache, ReloadDefinitionReadsTheFilesAgain) {
  CacheFixture fx;
  fx.Cache(DefinitionXml("NOTE", "TITLE"), "layout", "script");
  RefPtr<TDataClass> note = fx.Note();
  // Builds the normalized fields from the old definition on purpose, so that a list kept across
  // the reload would be noticed.
  EXPECT_NE(note->GetNormalizedFields()->ByName("TITLE"), nullptr);
  EXPECT_EQ(note->GetScript(), "script");
  // The time stays at kModified, so the reload has to drop what is in memory without relying on a
  // newer file.
  fx.Cache(DefinitionXml("NOTE", "SUBJECT"), "new layout", "new script");
  note->ReloadDefinition();
  EXPECT_NE(note->GetDefinition()->Fields()->ByName("SUBJECT"), nullptr);
  // The normalized fields are derived from the definition and must be built anew with it.
  EXPECT_NE(note->GetNormalizedFields()->ByName("SUBJECT"), nullptr);
  EXPECT_EQ(note->GetScript(), "new script");
  EXPECT_EQ(note->GetAttributesLayoutCode(), "new layout");
  // The files are as new as the class, so reloading reads them and sends no request.
  EXPECT_TRUE(fx.session.Log().empty());
}

}  // namespace
}  // namespace velmoran::test
