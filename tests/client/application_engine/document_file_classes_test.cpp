// The script classes DocumentFile and DocumentFiles on objects made by scripts: they belong
// to no document, so the members that need one raise a clear error; an index outside a list
// reads as undefined; the icon names the extension. A file of a document offers the commands
// of the document's "fileCommands", owned by the file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_engine_fixture.h"
#include "app_instance_fixture.h"
#include "client/application/commands/command.h"
#include "client/marshalling/script_calls.h"
#include "client/documents/document_file.h"
#include "client/documents/document_files.h"
#include "client/script_api/documents/document_file_js.h"
#include "script_class_rows.h"

using namespace velmoran;

namespace {

using velmoran::testing::AppEngineTest;

// The variable exists only for its initialiser, which adds the registration while the program
// loads, ahead of the tests; that is why it is marked maybe_unused.
[[maybe_unused]] const bool kRegistered = velmoran::testing::AddAppEngineRegistration([](Tv8Engine* engine) {
  velmoran::testing::RegisterScriptClassRows(*engine, {"DocumentFile", "DocumentFiles"});
});

class DocumentFileClassesTest : public AppEngineTest {
protected:
  // Wraps the statements in a function, so they may use return, and turns a thrown exception into
  // "error: " and its message; a row can then expect a value or a failure in the same string.
  std::string Run(const std::string& statements) {
    return Eval<std::string>("(() => { try { " + statements + " } catch (e) { return 'error: ' + e.message; } })()");
  }
};

TEST_F(DocumentFileClassesTest, ObjectsMadeByScripts) {
  // join() writes undefined as an empty text: the missing document leaves the comma at the end of
  // "true,false,true,", and three reads outside the empty list give "0|||". The rows for add also
  // fix the order of the checks: add(5) is refused for its type although the list has no document
  // either, while add('a.txt') passes that check and fails on the document.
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

using DocumentFileCommandsTest = velmoran::testing::AppInstanceTest;

// The commands answer what the document's "fileCommands" holds, each with the file as owner
// (its functions see the file as `this`); the script property shows them as Command objects.
TEST_F(DocumentFileCommandsTest, TheDocumentsFileCommandsOwnedByTheFile) {
  // The getter reads the global on each access, so the rows below can change the commands while
  // one document and one file serve them all. The global documentOfFiles keeps the object
  // reachable until the end of the test.
  RefPtr<TApplication> document = Construct(
      "globalThis.documentOfFiles = new (class Demo extends __app {\n"
      "  get fileCommands() { return globalThis.fileCommands; }\n"
      "})()");
  ASSERT_NE(document, nullptr);
  RefPtr<TDocumentFile> folder(New<TDocumentFile>(&session().LoginState(), nullptr, document.get(), nullptr));
  folder->SetIsFolder(true);
  RefPtr<TDocumentFile> file(New<TDocumentFile>(&session().LoginState(), nullptr, document.get(), folder.get()));
  // The label function of the first row reads this.name, so the name must be set for "Sign a.txt"
  // to come out.
  file->InternalSetValueByIndex(file->IndexOfField("NAME"), Variant(std::string("a.txt")), false);
  RefPtr<Tv8Function> labels = Eval<RefPtr<Tv8Function>>(
      "(function () { return this.commands.map(c => c.label).join('|'); })");
  const struct {
    const char* fileCommands;
    std::vector<std::string> labels;
    const char* error;
  } cases[] = {
      {"[{ label: function () { return 'Sign ' + this.name; }, command() {} }, { label: 'Mail', command() {} }]",
       {"Sign a.txt", "Mail"}, ""},
      {"undefined", {}, ""},
      {"null", {}, ""},
      {"'x'", {}, "commans handler must return array of { Label: <text>, Icon: <icon>, Command: <function> } objects."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fileCommands);
    Eval<Variant>(std::string("globalThis.fileCommands = ") + c.fileCommands);
    std::vector<std::string> seen;
    std::string error;
    try {
      for (const RefPtr<ICommand>& command : TDocumentFileHelper::Commands(file.get())) {
        ASSERT_NE(command, nullptr);
        // The cast to a reference throws std::bad_cast for another type; the catch below would
        // then put its text in error, and the row would fail there.
        EXPECT_EQ(dynamic_cast<TCommand&>(*command->_obj()).Owner(), file.get());
        seen.push_back(command->Label());
      }
    } catch (const std::exception& e) {
      error = e.what();
    }
    EXPECT_EQ(seen, c.labels);
    EXPECT_EQ(error, c.error);
    // A row that raises has no labels to compare. For the others the expected text is joined as
    // the script joins it, so no commands must give an empty array, whose join is "".
    if (*c.error) continue;
    std::string shown;
    for (const std::string& label : c.labels) shown += (shown.empty() ? "" : "|") + label;
    EXPECT_EQ(labels->CallAsFunction<std::string>(file.get(), nullptr, nullptr), shown);
  }
  // Unlike reading path or calling retrieve on a file without a document, asking for its commands
  // does not raise: the list is just empty.
  RefPtr<TDocumentFile> loose(New<TDocumentFile>(&session().LoginState(), nullptr, nullptr, nullptr));
  EXPECT_TRUE(TDocumentFileHelper::Commands(loose.get()).empty()) << "a file of no document";
  Eval<Variant>("delete globalThis.fileCommands; delete globalThis.documentOfFiles");
}

}  // namespace
