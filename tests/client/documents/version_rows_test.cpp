// The rows of past versions - of a document version and of a file's version list - and
// their lists are read-only: renaming and replacing are refused before anything is touched
// (the stored version's local copy keeps its content), edits and deletions stop with the
// silent abort, and additions to their lists are refused. A file's version list is read
// again after an upload that gave the file new content, and a revert sends an edit only
// when it changed the document.
#include "client/documents/file_versions.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "client/documents/document_file_fields.h"
#include "client/documents/local_copy.h"
#include "client/documents/stored_document_fixture.h"
#include "client/records/versions/record_versions.h"
#include "support/class_model_helpers.h"

using namespace velmoran;
using namespace velmoran::test;

namespace {

constexpr const char kTermsID[] = "F1000000000000000000000000000001";

// The stored document with its terms now and in the older version 0.9, checked out by the
// logged user (the case in which a version row's copy used to be overwritten).
struct TPastVersionsFixture : StoredDocumentFixture {
  TPastVersionsFixture() {
    Put(kTermsID, "terms.txt", "Terms now");
    PutOldVersion(kTermsID, "terms.txt", "Terms before");
    velmoran::testing::WriteFileText(source.path() + "/other.txt", "Not a stored version");
  }
  // The document version 0.9 of the document.
  RefPtr<TDataRecordVersion> DocumentVersion() {
    RefPtr<TDataRecordVersion> version =
        New<TDataRecordVersion>(&Records(), AsDataClassInterface(appClass.get()), nullptr, document.get());
    const auto set = [&](const char* field, const Variant& value) {
      version->InternalSetValueByIndex(version->IndexOfField(field), value, false);
    };
    set("ID", Variant(kOld));
    set("VER", Variant(kOld));
    set("MAJOR", Variant(int32_t{0}));
    set("MINOR", Variant(int32_t{9}));
    version->SetModified(false);
    version->SetDisableSecurity(true);
    return version;
  }
  std::string Other() const { return source.path() + "/other.txt"; }
  velmoran::testing::TempDir source;
};

// A past version row with its list, as a case of the tables below.
struct TPastRow {
  const char* kind;
  std::function<TDocumentFiles*(TPastVersionsFixture&, RefPtr<TDataRecordVersion>&)> list;
};

const std::vector<TPastRow> kPastRows = {
    {"a file's version",
     [](TPastVersionsFixture& fx, RefPtr<TDataRecordVersion>&) {
       return fx.Files()->GetByName("terms.txt", false)->Versions();
     }},
    {"a document version's file",
     [](TPastVersionsFixture& fx, RefPtr<TDataRecordVersion>& keep) {
       keep = fx.DocumentVersion();
       RefPtr<IDocumentFiles> files = keep->Files();
       return dynamic_cast<TDocumentFiles*>(files.get());
     }},
};

}  // namespace

TEST(VersionRows, PastVersionsRefuseChangesBeforeTouchingTheirCopies) {
  for (const TPastRow& c : kPastRows) {
    SCOPED_TRACE(c.kind);
    TPastVersionsFixture fx;
    fx.document->CheckOut();
    RefPtr<TDataRecordVersion> version;
    TDocumentFiles* list = c.list(fx, version);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->Count(), 1);
    TDocumentFile* row = list->Get(0);
    EXPECT_TRUE(IsVersionRow(*row));
    EXPECT_TRUE(IsVersionList(*list));
    EXPECT_TRUE(list->ReadOnly());
    EXPECT_TRUE(row->ReadOnly());
    row->Retrieve(false, "");
    const std::string path = row->Path();
    ASSERT_EQ(velmoran::testing::ReadFileText(path), "Terms before");
    const TDateTime lwt = row->LastWriteTime();

    EXPECT_EQ(ThrownMessage([&] { row->SetName("renamed.txt"); }), "Cannot rename read-only file!");
    EXPECT_EQ(ThrownMessage([&] { row->SetExt(".md"); }), "Cannot rename read-only file!");
    EXPECT_EQ(ThrownMessage([&] { row->ReplaceFile(fx.Other()); }), "Cannot replace file version!");
    EXPECT_THROW(row->Edit(), EAbort);
    EXPECT_THROW(row->Delete(), EAbort);
    EXPECT_EQ(ThrownMessage([&] { list->Add("new.txt", fx.Other()); }),
              "Cannot add file. File version object is read-only!");
    EXPECT_THROW(list->TRecords::Add(), EAbort);

    EXPECT_EQ(list->Count(), 1);
    EXPECT_EQ(list->DeletedCount(), 0);
    EXPECT_EQ(row->GetName(), "terms.txt");
    EXPECT_EQ(row->Status(), usUnmodified);
    EXPECT_EQ(row->LastWriteTime(), lwt);
    EXPECT_FALSE(row->IsEditing());
    EXPECT_FALSE(fx.document->IsModified()) << "nothing reached the document";
    EXPECT_EQ(velmoran::testing::ReadFileText(path), "Terms before") << "the stored version's copy is kept";
    EXPECT_FALSE(IsWritable(path));
    row->Retrieve(false, "");
    EXPECT_EQ(velmoran::testing::ReadFileText(path), "Terms before");
  }
}

TEST(VersionRows, TheCurrentFilesStayWritable) {
  TPastVersionsFixture fx;
  fx.document->CheckOut();
  TDocumentFiles* files = fx.Files();
  TDocumentFile* terms = files->GetByName("terms.txt", false);
  EXPECT_FALSE(IsVersionRow(*terms));
  EXPECT_FALSE(IsVersionList(*files));
  EXPECT_FALSE(files->ReadOnly());
  terms->SetName("terms.md");
  EXPECT_EQ(terms->GetName(), "terms.md");
  EXPECT_NE(files->Add("new.txt", fx.Other()), nullptr);
}

TEST(VersionRows, AFilesVersionsUseTheVersionFields) {
  TClassFields* fields = TDocumentFiles::InitFileVersionFields();
  TClassFields* fileFields = TDocumentFiles::InitFileFields();
  ASSERT_EQ(fields->Count(), fileFields->Count() + 3);
  struct TAppended {
    const char* name;
    int32_t defaultValue;
    const char* label;
  };
  for (int32_t k = 0; k < 3; ++k) {
    const TAppended expected[] = {
        {"MAJOR", 1, "Version Major"}, {"MINOR", 0, "Version Minor"}, {"BUILD", 0, "Version Build"}};
    TClassField* field = (*fields)[fileFields->Count() + k];
    SCOPED_TRACE(expected[k].name);
    EXPECT_EQ(field->GetName(), expected[k].name);
    EXPECT_EQ(field->GetDataType(), dtInteger);
    EXPECT_EQ(field->GetKind(), TDataClassField::Kind::Data);
    EXPECT_EQ(V2Int(field->GetDefaultValue()), expected[k].defaultValue);
    EXPECT_EQ(field->GetLabel(), expected[k].label);
  }
  // The field file's own BUILD is the one found by name.
  EXPECT_EQ(fields->IndexOfName("BUILD"), fileFields->IndexOfName("BUILD"));

  TPastVersionsFixture fx;
  TDocumentFile* terms = fx.Files()->GetByName("terms.txt", false);
  TDocumentFiles* versions = terms->Versions();
  ASSERT_NE(versions, nullptr);
  EXPECT_EQ(versions->__Fields(), fields);
  TDocumentFile* old = versions->Get(0);
  EXPECT_EQ(old->__Fields(), fields);
  EXPECT_EQ(V2Int(old->GetValueByName("MAJOR")), 0);
  EXPECT_EQ(V2Int(old->GetValueByName("MINOR")), 9);
  EXPECT_EQ(old->VersionMajor(), 0);
  EXPECT_EQ(old->VersionMinor(), 9);
  // The current file reports its document's version.
  EXPECT_EQ(terms->__Fields(), fileFields);
  EXPECT_EQ(terms->VersionMajor(), 1);
  EXPECT_EQ(terms->VersionMinor(), 0);
}

TEST(VersionRows, AnUploadWithNewContentDropsTheVersions) {
  TPastVersionsFixture fx;
  fx.document->CheckOut();
  TDocumentFile* terms = fx.Files()->GetByName("terms.txt", false);
  const RefPtr<TDocumentFiles> before(terms->Versions());
  ASSERT_NE(before, nullptr);
  EXPECT_EQ(terms->Versions(), before.get()) << "kept while nothing was uploaded";
  terms->Retrieve(false, "");
  velmoran::testing::WriteFileText(terms->Path(), "Terms amended");
  terms->SetChanged(true);
  const std::string archive = terms->ArchiveID();
  fx.document->Save();
  ASSERT_NE(terms->ArchiveID(), archive) << "the server stored new content";
  EXPECT_FALSE(terms->HasVersions());
  TDocumentFiles* after = terms->Versions();
  ASSERT_NE(after, nullptr);
  EXPECT_NE(after, before.get());
  EXPECT_EQ(fx.RequestsTo("/document/file/versions").size(), 2u);
}

TEST(VersionRows, AnUploadWithoutNewContentKeepsTheVersions) {
  TPastVersionsFixture fx;
  fx.document->CheckOut();
  TDocumentFile* terms = fx.Files()->GetByName("terms.txt", false);
  TDocumentFiles* before = terms->Versions();
  TDocumentFile* other = fx.Files()->Add("other.txt", fx.Other());
  ASSERT_NE(other, nullptr);
  fx.document->Save();
  EXPECT_EQ(terms->Versions(), before);
}

TEST(VersionRows, ARevertThatChangesNothingSendsNoEdit) {
  TPastVersionsFixture fx;
  fx.document->CheckOut();
  TDocumentFile* terms = fx.Files()->GetByName("terms.txt", false);
  // The save drops the file's versions; the version row stays with its list.
  const RefPtr<TDocumentFiles> versions(terms->Versions());
  TDocumentFile* old = versions->Get(0);
  old->RevertToThisVersion();
  EXPECT_EQ(fx.VersionRequests(), (std::vector<std::string>{"/document/checkout", "/document/edit"}));
  EXPECT_EQ(terms->ArchiveID(), old->ArchiveID());
  // The same version again: the document's file holds it already.
  old->RevertToThisVersion();
  EXPECT_EQ(fx.VersionRequests(), (std::vector<std::string>{"/document/checkout", "/document/edit"}));
  EXPECT_FALSE(fx.document->IsModified());
}
