// The icons of document files: the session's icon "folder", "file" followed by the extension
// with its dot ("file.pdf"), else "file"; kept once found and dropped by a change of
// extension or of the folder flag. A navigation node of a file shows the file's icon, and a
// script reads the icon's name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_instance_fixture.h"
#include "client/application/ui/navigation/ui_navigation.h"
#include "client/application/ui/navigation/ui_navigation_node.h"
#include "client/application/ui/ui_manager.h"
#include "client/documents/document_file.h"
#include "client/script_api/documents/document_file_js.h"
#include "support/test_icons.h"

using namespace velmoran;
using namespace velmoran::testing;

namespace {

class FileIcons : public AppInstanceTest {
protected:
  void TearDown() override {
    // The list comes off before the base class tears down, while the session that holds it is
    // still there.
    session().icons = nullptr;
    AppInstanceTest::TearDown();
  }
  void Icons(const std::vector<std::string>& names) {
    session().icons = RefPtr<IIconList>(New<test::TTestIcons>(names));
  }
  // A file of no document, named so.
  RefPtr<TDocumentFile> File(const std::string& name, bool folder = false) {
    RefPtr<TDocumentFile> file(New<TDocumentFile>(&session().LoginState(), nullptr, nullptr, nullptr));
    file->InternalSetValueByIndex(file->IndexOfField("NAME"), Variant(name), false);
    file->SetIsFolder(folder);
    return file;
  }
  // A null icon becomes "(none)", so a table row can expect the absence of an icon as plain text.
  static std::string NameOf(const RefPtr<IIcon>& icon) { return icon ? icon->Name() : "(none)"; }
};

}  // namespace

TEST_F(FileIcons, TheSessionsIconByFolderOrExtension) {
  struct TCase {
    const char* name;
    bool folder;
    std::vector<std::string> icons;
    const char* expected;
  };
  // The extension is looked up in lower case, so ".PDF" finds "file.pdf". A missing special icon
  // falls back to "file", for a folder as well as for an extension, but "folder" does not stand in
  // for a file: with only "folder" in the list the result is null.
  const std::vector<TCase> cases = {
      {"docs/report.PDF", false, {"file", "file.pdf", "folder"}, "file.pdf"},
      {"report.pdf", false, {"file", "folder"}, "file"},
      {"README", false, {"file", "file.pdf"}, "file"},
      {"docs", true, {"file", "folder"}, "folder"},
      {"docs", true, {"file"}, "file"},
      {"report.pdf", false, {"folder"}, "(none)"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name + std::string(c.folder ? " (folder)" : ""));
    Icons(c.icons);
    EXPECT_EQ(NameOf(File(c.name, c.folder)->GetIcon()), c.expected);
  }
  session().icons = nullptr;
  EXPECT_EQ(File("report.pdf")->GetIcon(), nullptr) << "a session without icons";
}

TEST_F(FileIcons, KeptUntilTheExtensionOrTheFolderFlagChanges) {
  Icons({"file", "file.pdf", "file.txt", "folder"});
  RefPtr<TDocumentFile> file = File("report.pdf");
  const RefPtr<IIcon> first = file->GetIcon();
  EXPECT_EQ(NameOf(first), "file.pdf");
  // The new list has no "file.pdf", so a fresh lookup would give "file"; getting the first object
  // back shows that the kept icon was used.
  Icons({"file", "file.txt", "folder"});
  EXPECT_EQ(file->GetIcon(), first) << "kept";
  file->SetName("summary.PDF");
  EXPECT_EQ(file->GetIcon(), first) << "the same extension keeps it";
  file->SetName("summary.txt");
  EXPECT_EQ(NameOf(file->GetIcon()), "file.txt");
  // The name still ends in ".txt" and the list has that icon, so "folder" shows that the flag
  // outranks the extension.
  file->SetIsFolder(true);
  EXPECT_EQ(NameOf(file->GetIcon()), "folder");
}

TEST_F(FileIcons, AFileNodeShowsTheFilesIcon) {
  Icons({"file", "file.pdf", "folder"});
  TUINavigation* navigation = GetUIManager(&session().CachesAndSettings())->Navigation();
  RefPtr<TUINavigationNode> node(New<TUINavigationNode>(navigation, nullptr));
  // The handle made by File() ends with this statement, yet the node's icon and text are read
  // after it.
  node->File(File("report.PDF").get());
  ASSERT_NE(node->Icon(), nullptr);
  EXPECT_EQ(node->Icon()->Name(), "file.pdf");
  EXPECT_EQ(node->Text(), "report.PDF");
  // The same node takes a second file, so its icon has to follow the new file instead of staying
  // "file.pdf".
  node->File(File("docs", true).get());
  ASSERT_NE(node->Icon(), nullptr);
  EXPECT_EQ(node->Icon()->Name(), "folder");
  GetUIManager(&session().CachesAndSettings())->Clear();
}

// This test installs no icon list of its own. The folder flag wins over the ".old" in a folder's
// name, and a name without an extension gives "file".
TEST_F(FileIcons, AScriptReadsTheIconsName) {
  EXPECT_EQ(DocumentFileIcon(File("docs/report.PDF").get()), "file.pdf");
  EXPECT_EQ(DocumentFileIcon(File("README").get()), "file");
  EXPECT_EQ(DocumentFileIcon(File("docs.old", true).get()), "folder");
}
