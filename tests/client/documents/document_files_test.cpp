// The file list of a document record over the test server: the fields of the file class,
// the rows of the record's version read once, the flat answer arranged into folders, and
// the files-clear event of a document's list (none of a file's versions).
#include "client/documents/document_files.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "client/documents/document_file_fields.h"
#include "client/documents/documents_fixture.h"
#include "client/documents/stored_document_fixture.h"
#include "client/records/list/data_records.h"
#include "client/records/events/data_record_event_listeners.h"
#include "common/base/interfaced_object.h"
#include "common/services/environment.h"

using namespace velmoran;
using namespace velmoran::test;

namespace {

// The list as "NAME[/]{children}" texts, a folder's children in braces.
std::string Tree(TDocumentFiles* files) {
  std::string out;
  for (int32_t i = 0; i < files->Count(); ++i) {
    TDocumentFile* row = files->Get(i);
    if (!out.empty()) out += " ";
    out += row->GetName() + (row->GetIsFolder() ? "/" : "");
    if (row->HasFiles() && row->Files()->Count() > 0) out += "{" + Tree(row->Files()) + "}";
  }
  return out;
}

class TFilesOpenCounter : public TInterfacedObject, public virtual IOnFilesOpen {
public:
  int Count = 0;
  void OnFilesOpen(TDataRecord*, TDocumentFiles*) override { ++Count; }
};

// The number of rows the list still held at each files-clear event it heard.
class TFilesClearRecorder : public TInterfacedObject, public virtual IOnFilesClear {
public:
  std::vector<int32_t> RowsHeld;
  void OnFilesClear(TDataRecord*, TDocumentFiles* files) override { RowsHeld.push_back(files->Count()); }
};

}  // namespace

// The field file next to the program defines the columns of the file rows.
TEST(DocumentFileFields, ComeFromTheFieldFileNextToTheProgram) {
  TClassFields* fields = TDocumentFiles::InitFileFields();
  ASSERT_NE(fields, nullptr);
  EXPECT_EQ(fields->GetDataClass(), "SYS$DATA$F");
  struct Case {
    const char* name;
    TFieldDataType type;
  } cases[] = {{"ID", dtFixString},      {"NAME", dtVarString},  {"VER", dtFixString},   {"ARCHID", dtVarString},
               {"FLAG", dtInteger},      {"FSIZE", dtLargeint},  {"FHASH", dtVarString}, {"SHASH", dtVarString},
               {"SDAT", dtDateTime},     {"LWT", dtDateTime},    {"LINKC", dtVarString}, {"LINKD", dtFixString},
               {"BUILD", dtInteger}};
  for (const Case& c : cases) {
    TClassField* field = fields->ByName(c.name);
    ASSERT_NE(field, nullptr) << c.name;
    EXPECT_EQ(field->GetDataType(), c.type) << c.name;
  }
  EXPECT_EQ(TDocumentFiles::InitFileFields(), fields) << "one field list for the process";
}

TEST(DocumentFileFields, AMissingFieldFileRaisesItsError) {
  velmoran::testing::TempDir dir;
  EXPECT_ANY_THROW(LoadDocumentFileFields(dir / "files.fields"));
}

// The rows of the record's version come in one request; the flat answer becomes a tree in
// which a folder that no row stands for is made (and counts as no change).
TEST(DocumentFiles, OpenReadsTheVersionsRowsIntoAFolderTree) {
  DocumentsFixture f;
  f.PutFolder("F1", "a");
  f.PutFolder("F2", "a/b");
  f.Put("F3", "a/b/c.txt", "c");
  f.Put("F4", "top.txt", "t");
  f.Put("F5", "x/y.txt", "y");
  f.Put("F6", "other.txt", "o", 0, "0000000000000000000000000000OTHR");

  RefPtr<TApplication> app = f.App("Demo.Hello");
  RefPtr<TFilesOpenCounter> opened = New<TFilesOpenCounter>();
  app->Subscribe(opened.get(), false);
  TDocumentFiles* files = FilesOf(*app);
  ASSERT_NE(files, nullptr);
  EXPECT_EQ(Tree(files), "a/{a/b/{a/b/c.txt}} top.txt x/{x/y.txt}");
  EXPECT_EQ(opened->Count, 1);

  const auto reads = f.RequestsTo("/document/files");
  ASSERT_EQ(reads.size(), 1u);
  EXPECT_EQ(Params(reads[0]), (std::vector<std::string>{"CLS=\"SYS$APP\"", "VER=\"" + std::string(f.kVersion) + "\""}));

  TDocumentFile* made = files->Get(2);
  EXPECT_EQ(made->Status(), usUnmodified);
  EXPECT_EQ(made->GetVersionID(), f.kVersion);
  EXPECT_EQ(made->GetID().size(), 32u);
  EXPECT_EQ(made->Files()->Get(0)->Parent(), made);
  EXPECT_EQ(files->Get(0)->Files()->Get(0)->Parent(), files->Get(0));
  EXPECT_EQ(files->GetByName("a/b/c.txt", true), files->Get(0)->Files()->Get(0)->Files()->Get(0));
  EXPECT_EQ(files->GetByName("a/b/c.txt", false), nullptr);

  // The record keeps its list: it is read once.
  EXPECT_EQ(app->Files().get(), static_cast<IDocumentFiles*>(files));
  EXPECT_EQ(f.RequestsTo("/document/files").size(), 1u);
  app->Unsubscribe(opened.get());
}

TEST(DocumentFiles, ANewRecordReadsNoRows) {
  DocumentsFixture f;
  RefPtr<TApplication> app = New<TApplication>(&f.Caches(), AsDataClassInterface(f.appClass.get()), nullptr);
  app->SetDisableSecurity(true);
  TDocumentFiles* files = FilesOf(*app);
  ASSERT_NE(files, nullptr);
  EXPECT_EQ(files->Count(), 0);
  EXPECT_TRUE(files->IsOpened());
  EXPECT_TRUE(f.RequestsTo("/document/files").empty());
}

// Without the document layer installed, or for a class without files, a record has none.
TEST(DocumentFiles, OnlyDocumentClassesHaveFiles) {
  DocumentsFixture f(0);
  RefPtr<TApplication> app = f.App("Plain");
  EXPECT_EQ(app->Files(), nullptr);
  EXPECT_TRUE(f.RequestsTo("/document/files").empty());
}

// The rows of a list are walked in order: by the enumerator (MoveNext answers whether it
// reached a next row, GetCurrent is that row) and by range-for.
TEST(DocumentFiles, TheEnumeratorWalksTheRowsInOrder) {
  DocumentsFixture f;
  TNewDocument doc(f);
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) doc.files->Add(name, "");
  std::vector<std::string> walked;
  TDocumentFilesEnumerator rows = doc.files->GetEnumerator();
  while (rows.MoveNext()) walked.push_back(rows.GetCurrent()->GetName());
  EXPECT_EQ(walked, (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
  EXPECT_FALSE(rows.MoveNext()) << "stays at the end";
  EXPECT_EQ(rows.GetCurrent()->GetName(), "c.txt");

  walked.clear();
  for (TDocumentFile* row : *doc.files) walked.push_back(row->GetName());
  EXPECT_EQ(walked, (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));

  RefPtr<TDocumentFiles> empty(New<TDocumentFiles>(&f.LoginState(), nullptr, nullptr));
  EXPECT_FALSE(empty->GetEnumerator().MoveNext());
  EXPECT_TRUE(empty->begin() == empty->end());
}

// Whatever clears a document's list (Clear, and Close, Refresh and Assign through it, and an
// import) tells the owner's listeners and those of the owner's list once, before the rows go.
TEST(DocumentFiles, ClearingTellsTheOwnerAndItsListBeforeTheRowsGo) {
  const struct {
    const char* name;
    std::function<void(TDocumentFiles&, DocumentsFixture&)> clear;
  } cases[] = {
      {"Clear", [](TDocumentFiles& files, DocumentsFixture&) { files.Clear(); }},
      {"Close", [](TDocumentFiles& files, DocumentsFixture&) { files.Close(); }},
      {"Refresh", [](TDocumentFiles& files, DocumentsFixture&) { files.Refresh(false); }},
      {"Assign",
       [](TDocumentFiles& files, DocumentsFixture& f) {
         RefPtr<TDocumentFiles> empty(New<TDocumentFiles>(&f.LoginState(), files.Owner(), nullptr));
         files.Assign(empty.get());
       }},
      // The rows become deletions; the import tells of it once.
      {"ImportData",
       [](TDocumentFiles& files, DocumentsFixture&) {
         velmoran::testing::TempDir in;
         velmoran::testing::WriteFileText(in.path() + "/files.json", "[]");
         files.ImportData(in.path());
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DocumentsFixture f;
    f.Put("F1", "a.txt", "a");
    f.Put("F2", "b.txt", "b");
    RefPtr<TApplication> app = f.App("Demo.Hello");
    RefPtr<TDataRecords> list(New<TDataRecords>(&f.Records(), AsDataClassInterface(f.appClass.get()), false));
    list->Append(app.get(), false, true, true);
    TDocumentFiles* files = FilesOf(*app);
    ASSERT_NE(files, nullptr);
    ASSERT_EQ(files->Count(), 2);
    RefPtr<TFilesClearRecorder> own = New<TFilesClearRecorder>(), listed = New<TFilesClearRecorder>();
    app->Subscribe(own.get(), false);
    list->Subscribe(listed.get(), false);
    c.clear(*files, f);
    EXPECT_EQ(own->RowsHeld, std::vector<int32_t>{2});
    EXPECT_EQ(listed->RowsHeld, std::vector<int32_t>{2});
    app->Unsubscribe(own.get());
    list->Unsubscribe(listed.get());
  }
}

// A file's version list belongs to the file: clearing it tells the document nothing.
TEST(DocumentFiles, ClearingAFilesVersionsTellsNobody) {
  StoredDocumentFixture fx;
  fx.Put("F1000000000000000000000000000001", "terms.txt", "Terms now");
  fx.PutOldVersion("F1000000000000000000000000000001", "terms.txt", "Terms before");
  RefPtr<TFilesClearRecorder> heard = New<TFilesClearRecorder>();
  fx.document->Subscribe(heard.get(), false);
  TDocumentFiles* versions = fx.Files()->GetByName("terms.txt", false)->Versions();
  ASSERT_NE(versions, nullptr);
  ASSERT_EQ(versions->Count(), 1);
  versions->Clear();
  EXPECT_EQ(versions->Count(), 0);
  EXPECT_TRUE(heard->RowsHeld.empty());
  fx.document->Unsubscribe(heard.get());
}
