// File viewers: the look-up by file type with its "*" fall-back, and the loading of a
// viewer's library (a test library that exports CreateViewer with C linkage) from the
// viewers folder and from the record's own document files; the viewer and certificate lists
// made on the session alone refuse a session without their class.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <type_traits>

#include "client/application/app/certificates.h"
#include "client/documents/viewers/file_viewers.h"
#include "client/records/classes/data_class.h"
#include "common/base/base_error.h"
#include "documents_fixture.h"

using namespace velmoran;
using namespace velmoran::test;

namespace {

// What the test library's viewer object holds.
struct TSampleViewer {
  char fileType[64];
  uint64_t parent;
};

std::string FileBytes(const std::string& path) { return velmoran::testing::ReadFileText(path); }

struct FileViewersTest : ::testing::Test {
  FileViewersTest() {
    // The application class with the viewer fields besides its own.
    TClassDefinition definition;
    definition.Assign(fixture.appClass->GetDefinition());
    AddDataField(*definition.Fields(), "LIB", dtVarString, 64);
    AddDataField(*definition.Fields(), "FILELIMIT", dtInteger);
    definition.Fields()->CalcDefaultFieldAttributes();
    fixture.appClass->SetDefinition(&definition);
  }

  // A viewer of the type and library that looks for libraries in viewersDir.
  RefPtr<TFileView> Viewer(const std::string& type, const std::string& library, TFileViewers* list = nullptr) {
    RefPtr<TFileView> viewer = New<TFileView>(&fixture.Records(), fixture.appClass.get(), list, viewersDir);
    viewer->SetDisableSecurity(true);
    viewer->SetFileType(type);
    viewer->SetLibrary_(library);
    return viewer;
  }

  DocumentsFixture fixture;
  velmoran::testing::TempDir viewers;
  std::string viewersDir;  // empty: the program's
};

TEST_F(FileViewersTest, FindsTheViewerOfATypeElseTheOneForAnyType) {
  RefPtr<TFileViewers> list = New<TFileViewers>(&fixture.Records(), fixture.appClass.get());
  for (const char* type : {"pdf", ".txt.", "*"}) list->Append(Viewer(type, "lib").get(), false, false, true);
  struct TCase {
    const char* asked;
    const char* found;  // TYP of the viewer found; nullptr for none
  } cases[] = {{".PDF", "pdf"}, {"pdf", "pdf"}, {"..Pdf", "pdf"}, {"txt.", ".txt."},
               {"doc", "*"},    {"", nullptr},   {".", "*"}};
  for (const TCase& c : cases) {
    TFileView* found = list->GetByFileType(c.asked);
    if (!c.found) {
      EXPECT_EQ(found, nullptr) << c.asked;
      continue;
    }
    ASSERT_NE(found, nullptr) << c.asked;
    EXPECT_EQ(found->GetFileType(), c.found) << c.asked;
  }
  // The list's Get answers viewers.
  static_assert(std::is_same_v<decltype(list->Get(0)), TFileView*>);
  EXPECT_EQ(list->Get(1)->GetFileType(), ".txt.");
  EXPECT_THROW(list->Get(3), EListError);
}

TEST_F(FileViewersTest, ListsMadeOnTheSessionAloneRefuseASessionWithoutTheirClass) {
  const struct {
    const char* className;
    std::function<void()> make;
  } rows[] = {
      {"SYS$VIEWER", [&] { New<TFileViewers>(&fixture.Records()); }},
      {"SYS$CERT", [&] { New<TCertificates>(&fixture.Records()); }},
  };
  for (const auto& row : rows) {
    try {
      row.make();
      ADD_FAILURE() << row.className << ": made without its class";
    } catch (const EClientError& e) {
      EXPECT_EQ(std::string(e.what()), std::string("The data class ") + row.className + " does not exist.");
    }
  }
}

TEST_F(FileViewersTest, LoadsTheLibraryOfTheViewersFolderWithItsExtensionReplaced) {
  const std::string sample = VELMORAN_VIEWER_SAMPLE;
  viewersDir = std::filesystem::path(sample).parent_path().string();
  RefPtr<TFileView> viewer = Viewer("pdf", "viewer_sample.old");
  EXPECT_FALSE(viewer->Loaded());
  auto* made = reinterpret_cast<TSampleViewer*>(viewer->CreateViewer(42));
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(viewer->Loaded());
  EXPECT_TRUE(viewer->IsValid());
  EXPECT_STREQ(made->fileType, "pdf");
  EXPECT_EQ(made->parent, 42u);
  // A second viewer loads nothing again.
  EXPECT_NE(viewer->CreateViewer(7), nullptr);
  EXPECT_EQ(made->parent, 7u);
}

TEST_F(FileViewersTest, RefusesAMissingLibraryALibraryWithoutTheExportAndANameThatIsAPath) {
  const std::string sample = VELMORAN_VIEWER_SAMPLE;
  viewersDir = std::filesystem::path(sample).parent_path().string();
  const std::string folder = std::filesystem::path(sample).parent_path().string();
  for (const char* lib : {"missing", "missing.old"}) {
    SCOPED_TRACE(lib);
    EXPECT_EQ(ThrownMessage([&] { Viewer("pdf", lib)->LoadViewer(); }),
              "Viewer library " + folder + "/missing.so or " + folder + "/missing.x64.so) does not exists!");
  }
  // The native-call sample library exports no CreateViewer: it is unloaded again, and the
  // loader's report is raised as the system's error.
  const std::string other = std::filesystem::path(VELMORAN_NATIVE_SAMPLE).filename().string();
  viewersDir = std::filesystem::path(VELMORAN_NATIVE_SAMPLE).parent_path().string();
  RefPtr<TFileView> withoutExport = Viewer("pdf", other);
  EXPECT_THROW(withoutExport->LoadViewer(), EOSError);
  EXPECT_NE(ThrownMessage([&] { withoutExport->LoadViewer(); }).find("CreateViewer"), std::string::npos);
  EXPECT_FALSE(withoutExport->Loaded());
  EXPECT_FALSE(withoutExport->IsValid());
  EXPECT_NE(ThrownMessage([&] { Viewer("pdf", "../viewers/x")->LoadViewer(); }), "<nothing raised>");
}

TEST_F(FileViewersTest, TheViewersFolderOffersTheLibraryAlsoAsX64) {
  velmoran::testing::TempDir folder;
  std::filesystem::copy_file(VELMORAN_VIEWER_SAMPLE, folder.path() + "/viewer.x64.so");
  viewersDir = folder.path();
  RefPtr<TFileView> viewer = Viewer("pdf", "viewer.old");
  EXPECT_NE(viewer->CreateViewer(3), nullptr);
  EXPECT_TRUE(viewer->Loaded());
}

TEST_F(FileViewersTest, LoadsTheLastLibraryAmongTheRecordsFilesAndNeverTheViewersFolder) {
  viewersDir = viewers.path();  // empty: a look there would fail
  const std::string bytes = FileBytes(VELMORAN_VIEWER_SAMPLE);
  fixture.Put("F1", "readme.txt", "not a library");
  fixture.Put("F2", "first.so", bytes);
  fixture.Put("F3", "viewer.so", bytes);
  RefPtr<TFileView> viewer = Viewer("png", "elsewhere");
  viewer->InternalSetValueByIndex(viewer->IndexOfField("ID"), Variant("5" + std::string(30, '0') + "9"), false);
  viewer->InternalSetValueByIndex(viewer->IndexOfField("NAME"), Variant("Png viewer"), false);
  if (viewer->IndexOfField("VER") >= 0)
    viewer->InternalSetValueByIndex(viewer->IndexOfField("VER"), Variant(DocumentsFixture::kVersion), false);
  viewer->SetModified(false);
  auto* made = reinterpret_cast<TSampleViewer*>(viewer->CreateViewer(1));
  ASSERT_NE(made, nullptr);
  EXPECT_STREQ(made->fileType, "png");
}

TEST_F(FileViewersTest, ANewRecordIsAViewerOfTheSameClassInTheSameList) {
  RefPtr<TFileViewers> list = New<TFileViewers>(&fixture.Records(), fixture.appClass.get());
  RefPtr<TFileView> viewer = Viewer("pdf", "lib", list.get());
  RefPtr<TRecord> made = viewer->CreateRecord();
  auto* view = dynamic_cast<TFileView*>(made.get());
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->DataClass(), fixture.appClass.get());
  EXPECT_EQ(view->Records(), static_cast<IRecordList*>(list.get()));
}

}  // namespace
