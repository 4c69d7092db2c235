// Assigning and copying file rows and lists (only from their own kind; a copy brings the
// source's content along), and what a row tells of its document: the document's state and
// data class, the linked class, for a current file and for a file of a past version.
#include "client/documents/document_file.h"

#include <gtest/gtest.h>

#include <string>

#include "client/documents/document_files.h"
#include "client/documents/file_versions.h"
#include "client/documents/local_copy.h"
#include "client/documents/stored_document_fixture.h"
#include "support/class_model_helpers.h"
#include "support/test_records.h"

using namespace velmoran;
using namespace velmoran::test;

TEST(DocumentFileAssign, OnlyFromRowsAndListsOfFiles) {
  DocumentsFixture f;
  TNewDocument doc(f);
  TDocumentFile* row = doc.files->Add("a.txt", "");
  ListFields fields;
  RefPtr<TTestRecords> other(New<TTestRecords>(&f.Records(), &fields.list));
  RefPtr<TRecord> record = other->Add();
  const std::string recordClass = record->ClassName();
  const std::string listClass = other->ClassName();
  ASSERT_FALSE(recordClass.empty());
  EXPECT_EQ(ThrownMessage([&] { row->Assign(record.get()); }), recordClass + " cannot be assigned to TDocumentFile");
  EXPECT_EQ(ThrownMessage([&] { row->Copy(record.get()); }), "Cannot copy " + recordClass + " to TDocumentFile");
  EXPECT_EQ(ThrownMessage([&] { doc.files->Assign(other.get()); }),
            listClass + " cannot be assigned to TDocumentFiles");
  EXPECT_EQ(row->GetName(), "a.txt");
  EXPECT_EQ(doc.files->Count(), 1);

  // From their own kind they take the values (and the rows).
  TDocumentFile* b = doc.files->Add("b.txt", "");
  RefPtr<TRecord> copy = doc.files->CreateRecord();
  copy->Assign(b);
  EXPECT_EQ(static_cast<TDocumentFile*>(copy.get())->GetName(), "b.txt");
  RefPtr<TRecords> list = doc.files->CreateRecords();
  list->Assign(doc.files);
  EXPECT_EQ(list->Count(), 2);
}

TEST(DocumentFileAssign, ACopyTakesTheSourcesValuesAndContent) {
  DocumentsFixture f;
  f.Put("F0000000000000000000000000000001", "terms.txt", "stored terms");
  RefPtr<TApplication> stored = f.App("Demo.Stored");
  RefPtr<IDocumentFiles> storedFiles = stored->Files();
  TDocumentFile* source = dynamic_cast<TDocumentFiles*>(storedFiles.get())->GetByName("terms.txt", false);
  ASSERT_NE(source, nullptr);

  TNewDocument doc(f);
  TDocumentFile* target = doc.files->Add("draft.md", "");
  target->Copy(source);
  EXPECT_EQ(target->GetName(), "terms.txt");
  EXPECT_EQ(target->ArchiveID(), source->ArchiveID());
  EXPECT_NE(target->Path(), source->Path());
  EXPECT_EQ(velmoran::testing::ReadFileText(source->Path()), "stored terms") << "the source was fetched";
  EXPECT_EQ(velmoran::testing::ReadFileText(target->Path()), "stored terms");
  EXPECT_TRUE(IsWritable(target->Path()));
  EXPECT_EQ(target->GetSize(), 12);
}

TEST(DocumentFileAssign, WhatARowTellsOfItsDocument) {
  StoredDocumentFixture fx;
  fx.Put("F1000000000000000000000000000001", "terms.txt", "Terms now");
  fx.PutOldVersion("F1000000000000000000000000000001", "terms.txt", "Terms before");
  TDocumentFile* terms = fx.Files()->GetByName("terms.txt", false);
  ASSERT_NE(terms, nullptr);
  EXPECT_EQ(terms->DocumentDataClass(), fx.appClass.get());
  EXPECT_FALSE(terms->IsDocumentCheckedOut());
  EXPECT_FALSE(terms->WasCheckedOutByMe());
  fx.document->CheckOut();
  EXPECT_TRUE(terms->IsDocumentCheckedOut());
  EXPECT_TRUE(terms->IsDocumentCheckedOutByMe());
  EXPECT_FALSE(terms->IsDocumentCheckedOutNOTByMe());
  EXPECT_EQ(terms->LinkClass(), nullptr) << "no link";

  // A past version's file belongs to the document's class, but not to its check-out.
  TDocumentFile* old = terms->Versions()->Get(0);
  EXPECT_EQ(old->DocumentDataClass(), fx.appClass.get());
  EXPECT_FALSE(old->IsDocumentCheckedOut());
  EXPECT_FALSE(old->IsDocumentCheckedOutByMe());
  EXPECT_FALSE(old->IsDocumentNew());
  EXPECT_FALSE(old->WasCheckedOutByMe());

  // A row of no document.
  RefPtr<TDocumentFile> loose(New<TDocumentFile>(&fx.LoginState(), nullptr, nullptr, nullptr));
  EXPECT_EQ(loose->DocumentDataClass(), nullptr);
  EXPECT_FALSE(loose->IsDocumentCheckedOut());
  EXPECT_EQ(loose->VersionMajor(), 0);
  EXPECT_EQ(loose->VersionMinor(), 0);
}
