// The script classes DocumentFile and DocumentFiles on objects made by scripts: they belong
// to no document, so the members that need one raise a clear error; an index outside a list
// reads as undefined; the icon names the extension.
#include <gtest/gtest.h>

#include <string>

#include "app_engine_fixture.h"
#include "client/documents/document_file.h"
#include "client/documents/document_files.h"
#include "client/script_api/documents/document_file_js.h"
#include "script_class_rows.h"

using namespace velmoran;

namespace {

using velmoran::testing::AppEngineTest;

[[maybe_unused]] const bool kRegistered = velmoran::testing::AddAppEngineRegistration([](Tv8Engine* engine) {
  velmoran::testing::RegisterScriptClassRows(*engine, {"DocumentFile", "DocumentFiles"});
});

class DocumentFileClassesTest : public AppEngineTest {
protected:
  std::string Run(const std::string& statements) {
    return Eval<std::string>("(() => { try { " + statements + " } catch (e) { return 'error: ' + e.message; } })()");
  }
};

TEST_F(DocumentFileClassesTest, ObjectsMadeByScripts) {
  const struct {
    const char* statements;
    const char* answer;
  } cases[] = {
      {"const f = new DocumentFile('/tmp/a.txt'); return [f.name === '', f.isFolder, f.isNew, f.document].join();",
       "true,false,true,"},
      {"return DocumentFile.folderSeparator;", "/"},
      {"return new DocumentFile('x').path;", "error: The file  belongs to no document."},
      {"new DocumentFile('x').retrieve(); return 'fetched';", "error: The file  belongs to no document."},
      {"const l = new DocumentFiles(); return [l.length, l[0], l[-1], l[99]].join('|');", "0|||"},
      {"const l = new DocumentFiles(); l.delete(99); return 'nothing';", "nothing"},
      {"return String(new DocumentFile('x').container);", "undefined"},
      {"return String(new DocumentFile('x').commands.length);", "0"},
      {"const f = new DocumentFile('x'); return [f.isCheckedOut, f.isCheckedOutByMe, f.isCheckedOutNOTByMe, "
       "f.isSigned, f.isLatestVersion, f.isChanged].join();",
       "false,false,false,false,true,false"},
      {"new DocumentFiles().add(5); return 'added';",
       "error: Invalid parameter! DocumentFiles.Add(fileOrFilePath) method accepts only file path or other file "
       "object as parameter."},
      {"new DocumentFiles().add('a.txt'); return 'added';",
       "error: Cannot add file. The file list belongs to no document!"},
      {"new DocumentFiles().link('a.txt'); return 'linked';",
       "error: Invalid parameter! DocumentFiles.link(file) accepts only a DocumentFile object."},
  };
  for (const auto& c : cases) EXPECT_EQ(Run(c.statements), c.answer) << c.statements;
}

}  // namespace
