// Editing the files of a document: unique names, renaming (the local copy follows, a change
// of case included), replacing, what counts as changed while the user holds the document or
// not, deleting into the plan, the read-only local copies of a document that is not checked
// out, and the export and import through "files.json".
#include "client/documents/document_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "client/documents/document_files.h"
#include "client/documents/documents_fixture.h"
#include "client/documents/local_copy.h"
#include "client/documents/stored_document_fixture.h"
#include "common/services/cache_folders.h"
#include "common/serialization/json_text.h"

using namespace velmoran;
using namespace velmoran::test;

TEST(DocumentFileEdit, AddedNamesStayUnique) {
  DocumentsFixture f;
  TNewDocument doc(f);
  std::vector<std::string> names;
  for (int i = 0; i < 3; ++i) names.push_back(doc.files->Add("report.pdf", "")->GetName());
  EXPECT_EQ(names, (std::vector<std::string>{"report.pdf", "report (1).pdf", "report (2).pdf"}));
  TDocumentFile* folder = doc.files->Add("docs.old", "");
  folder->SetIsFolder(true);
  EXPECT_EQ(folder->Files()->Add("x.txt", "")->GetName(), "docs/x.txt");
  EXPECT_EQ(folder->Files()->Add("x.txt", "")->GetName(), "docs/x (1).txt");
}

TEST(DocumentFileEdit, RenamingMovesTheLocalCopyEvenForACaseChange) {
  DocumentsFixture f;
  TNewDocument doc(f);
  velmoran::testing::TempDir source;
  velmoran::testing::WriteFileText(source.path() + "/" + "b.txt", "b");
  TDocumentFile* row = doc.files->Add("b.txt", source.path() + "/" + "b.txt");
  const std::string cache = doc.app->FilesCacheDir();
  for (const char* name : {"a/b.txt", "a/B.txt", "c.md"}) {
    SCOPED_TRACE(name);
    row->SetName(name);
    EXPECT_EQ(row->GetName(), name);
    EXPECT_EQ(velmoran::testing::ReadFileText(cache + name), "b");
  }
  EXPECT_FALSE(LocalCopyExists(cache + "a/b.txt"));
  EXPECT_EQ(row->GetExt(), ".md");
  EXPECT_NE(ThrownMessage([&] { row->SetName("../out.txt"); }), "");
  EXPECT_EQ(row->GetName(), "c.md");
}

TEST(DocumentFileEdit, ReplacingTakesTheSourcesExtensionAndContent) {
  DocumentsFixture f;
  TNewDocument doc(f);
  velmoran::testing::TempDir source;
  velmoran::testing::WriteFileText(source.path() + "/" + "report.pdf", "pdf");
  velmoran::testing::WriteFileText(source.path() + "/" + "x.docx", "docx content");
  TDocumentFile* row = doc.files->Add("report.pdf", source.path() + "/" + "report.pdf");
  row->ReplaceFile(source.path() + "/" + "x.docx");
  EXPECT_EQ(row->GetName(), "report.docx");
  EXPECT_EQ(row->GetSize(), 12);
  EXPECT_EQ(velmoran::testing::ReadFileText(row->Path()), "docx content");
  EXPECT_FALSE(LocalCopyExists(doc.app->FilesCacheDir() + "report.pdf"));
}

TEST(DocumentFileEdit, AStoredDocumentNotCheckedOutRefusesChanges) {
  DocumentsFixture f;
  f.Put("F1", "index.mjs", "stored");
  RefPtr<TApplication> app = f.App("Demo.Hello");
  RefPtr<IDocumentFiles> list = app->Files();
  auto* files = dynamic_cast<TDocumentFiles*>(list.get());
  ASSERT_NE(files, nullptr);
  EXPECT_EQ(ThrownMessage([&] { files->Add("new.txt", ""); }),
            "Checkout the document before adding or modifying its files!");
  velmoran::testing::TempDir source;
  velmoran::testing::WriteFileText(source.path() + "/" + "x.mjs", "x");
  EXPECT_EQ(ThrownMessage([&] { files->Get(0)->ReplaceFile(source.path() + "/" + "x.mjs"); }),
            "Checkout the document before replacing a file!");
  // Its fetched copy is read-only and never counts as changed.
  files->Get(0)->Retrieve(false, "");
  EXPECT_FALSE(files->Get(0)->IsModifiedLocally());
  EXPECT_FALSE(files->IsChanged());
}

// A changed row counts as changed while its document is checked out by the user, or was until
// a check-in made during the current edit (which the document's save sends with the files);
// neither, it does not (locally it still does).
TEST(DocumentFileEdit, AChangedRowCountsWhileTheUserHoldsTheDocument) {
  StoredDocumentFixture fx;
  fx.Put("F1000000000000000000000000000001", "terms.txt", "Terms now");
  fx.document->CheckOut();
  TDocumentFile* terms = fx.Files()->GetByName("terms.txt", false);
  ASSERT_NE(terms, nullptr);
  terms->SetName("conditions.txt");  // a row edit: the document is put into edit too
  ASSERT_TRUE(fx.document->IsEditing());
  EXPECT_TRUE(terms->IsChanged()) << "checked out by the user";
  fx.document->CheckIn(-1, -1, "");
  ASSERT_FALSE(fx.document->IsCheckedOut());
  ASSERT_TRUE(fx.document->WasCheckedOutByMe());
  EXPECT_TRUE(terms->IsChanged()) << "checked in during the edit";
  EXPECT_TRUE(terms->IsModified());
  fx.document->SetValueIsChangedByIndex(fx.document->IndexOfField("VER"), false);
  ASSERT_FALSE(fx.document->WasCheckedOutByMe());
  EXPECT_FALSE(terms->IsChanged()) << "neither";
  EXPECT_FALSE(terms->IsModified());
  EXPECT_TRUE(terms->IsChangedLocally());
}

// The list has changes while one of its rows is changed as the row answers: a writable local
// copy newer than the row's time counts, one as old as the row does not. A deleted row alone
// changes the list but is no changed row.
TEST(DocumentFileEdit, TheListHasChangesWhileARowIsChanged) {
  const struct {
    const char* what;
    double daysNewer;
    bool changed;
  } cases[] = {
      {"a local copy newer than the row", 1, true},
      {"a local copy as old as the row", 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StoredDocumentFixture fx;
    fx.Put("F1000000000000000000000000000001", "terms.txt", "Terms");
    fx.document->CheckOut();
    TDocumentFile* terms = fx.Files()->GetByName("terms.txt", false);
    ASSERT_NE(terms, nullptr);
    ASSERT_FALSE(terms->TRecord::IsChanged()) << "the row itself is unchanged";
    const std::string path = terms->Path();
    ForceLocalFolder(TDocumentFile::PathFolder(path));
    velmoran::testing::WriteFileText(path, "Terms edited");
    SetLastWriteTimeUTC(path, terms->LastWriteTime() + c.daysNewer);
    EXPECT_EQ(fx.Files()->HasChanges(), c.changed);
    EXPECT_EQ(fx.Files()->IsChanged(), c.changed);
  }
  StoredDocumentFixture fx;
  fx.Put("F1000000000000000000000000000001", "terms.txt", "Terms");
  fx.document->CheckOut();
  fx.Files()->Delete(0);
  ASSERT_TRUE(fx.Files()->HasDeletedFiles());
  EXPECT_FALSE(fx.Files()->HasChanges());
  EXPECT_TRUE(fx.Files()->IsChanged());
}

// The record answers for its files list: a row added while the user holds the document keeps
// the document changed and modified after the record's own edit is cancelled, until the row
// goes again; a record whose list was never opened answers without opening one.
TEST(DocumentFileEdit, TheDocumentIsChangedWhileItsFilesListIsChanged) {
  {
    StoredDocumentFixture fx;
    fx.document->CheckOut();
    ASSERT_TRUE(fx.document->IsCheckedOut());
    fx.Files()->Add("added.txt", "");
    fx.document->Cancel();
    ASSERT_EQ(fx.Files()->Count(), 1);
    EXPECT_TRUE(fx.document->IsModified()) << "an added row";
    EXPECT_TRUE(fx.document->IsChanged()) << "an added row";
    // Deleting the row edits the document again; that edit cancelled too, nothing is left.
    fx.Files()->Delete(0);
    fx.document->Cancel();
    ASSERT_EQ(fx.Files()->Count(), 0);
    ASSERT_FALSE(fx.Files()->HasDeletedFiles()) << "a row that was never stored leaves no deletion";
    EXPECT_FALSE(fx.document->IsModified()) << "the added row deleted again";
    EXPECT_FALSE(fx.document->IsChanged()) << "the added row deleted again";
  }
  {
    StoredDocumentFixture fx;
    fx.Put("F1000000000000000000000000000001", "terms.txt", "Terms");
    fx.document->CheckOut();
    EXPECT_FALSE(fx.document->IsModified());
    EXPECT_FALSE(fx.document->IsChanged());
    EXPECT_FALSE(fx.document->FilesCreated()) << "the tests open no files list";
    // A stored row deleted counts as well.
    fx.Files()->Delete(0);
    fx.document->Cancel();
    ASSERT_TRUE(fx.Files()->HasDeletedFiles());
    EXPECT_TRUE(fx.document->IsModified()) << "a deleted row";
    EXPECT_TRUE(fx.document->IsChanged()) << "a deleted row";
  }
}

TEST(DocumentFileEdit, DeletedRowsBecomeDeletionsOfThePlan) {
  DocumentsFixture f;
  TNewDocument doc(f);
  velmoran::testing::TempDir source;
  velmoran::testing::WriteFileText(source.path() + "/" + "a.txt", "a");
  doc.files->Add("a.txt", source.path() + "/" + "a.txt");
  doc.app->Save();
  TDocumentFile* row = doc.files->Get(0);
  const std::string path = row->Path();
  const std::string id = row->GetID();
  const std::string archive = row->ArchiveID();
  // The document is stored and not checked out: the deletion goes as the document's edit.
  doc.files->Delete(0);
  EXPECT_FALSE(LocalCopyExists(path));
  RefPtr<IFileTransfer> plan = doc.files->BeginFilesUpdate();
  ASSERT_EQ(plan->Count(), 1);
  EXPECT_EQ(plan->Get(0)->fAction, "delete");
  EXPECT_EQ(plan->Get(0)->fFileID, id);
  EXPECT_EQ(plan->Get(0)->fArchiveID, archive);
  doc.files->EndFilesUpdate(nullptr);
  EXPECT_FALSE(doc.files->HasDeletedFiles());
}

TEST(DocumentFileEdit, ExportWritesFilesJsonAndImportReadsItBack) {
  DocumentsFixture f;
  TNewDocument doc(f);
  velmoran::testing::TempDir source;
  velmoran::testing::WriteFileText(source.path() + "/" + "a \"quoted\".txt", "A");
  velmoran::testing::WriteFileText(source.path() + "/" + "b.txt", "B");
  doc.files->Add("a \"quoted\".txt", source.path() + "/" + "a \"quoted\".txt");
  TDocumentFile* folder = doc.files->Add("sub", "");
  folder->SetIsFolder(true);
  folder->Files()->Add("b.txt", source.path() + "/" + "b.txt");

  velmoran::testing::TempDir out;
  doc.files->ExportData(out.path());
  const std::string index = velmoran::testing::ReadFileText(out.path() + "/" + "files.json");
  TJsonDocument parsed;
  EXPECT_NO_THROW(parsed.Parse(index)) << index;
  EXPECT_EQ(index.rfind(R"([{"name":"a \"quoted\".txt","hash":")", 0), 0u) << index;
  EXPECT_NE(index.find(R"({"name":"sub","hash":")"), std::string::npos) << index;
  EXPECT_NE(index.find(R"("folder":true,"encrypted":false,"compressed":false})"), std::string::npos) << index;
  EXPECT_EQ(velmoran::testing::ReadFileText(out.path() + "/" + "files/sub/b.txt"), "B");
  // An outside reader takes it as well.
  const std::string check = "python3 -m json.tool '" + out.path() + "/files.json" + "' >/dev/null 2>&1";
  EXPECT_EQ(std::system(check.c_str()), 0);

  TNewDocument other(f, "d0c0000000000000000000000000000c");
  other.files->ImportData(out.path());
  std::vector<std::string> names;
  for (const RefPtr<TDocumentFile>& row : other.files->AllFiles()) names.push_back(row->GetName());
  EXPECT_EQ(names, (std::vector<std::string>{"a \"quoted\".txt", "sub", "sub/b.txt"}));
  EXPECT_EQ(velmoran::testing::ReadFileText(other.app->FilesCacheDir() + "sub/b.txt"), "B");
}

TEST(DocumentFileEdit, ImportRefusesNamesLeavingItsFolder) {
  DocumentsFixture f;
  TNewDocument doc(f);
  velmoran::testing::TempDir in;
  std::filesystem::create_directories(in.path() + "/" + "files");
  velmoran::testing::WriteFileText(in.path() + "/" + "secret.txt", "secret");
  velmoran::testing::WriteFileText(
      in.path() + "/" + "files.json",
      R"([{"name":"../secret.txt","hash":"","size":6,"folder":false,"encrypted":false,"compressed":false}])");
  EXPECT_EQ(ThrownMessage([&] { doc.files->ImportData(in.path()); }),
            "files.json: the name \"../secret.txt\" leaves the folder of the files");
  EXPECT_EQ(doc.files->Count(), 0);
}
