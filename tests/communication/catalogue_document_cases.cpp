// Catalogue rows: documents and their files.
#include "common/model/attributes.h"
#include "common/model/data.h"
#include "common/model/file_transfer.h"
#include "common/model/parameters.h"
#include "communication/catalogue_cases.h"
#include "communication/served_session.h"
#include "support/fake_data_class.h"
#include "support/temp_env.h"

namespace velmoran::test {

namespace {

using enum TCatalogueOp;
using testserver::TestServer;
using velmoran::testing::ReadFileText;
using velmoran::testing::TempDir;
using velmoran::testing::WriteFileText;

// Each row makes one document or file call inside transaction 42 and fixes its request, the
// response served and the text that must come of it. Uploads go through TPlan, which writes real
// files, gives the session a plan of them and afterwards reads what the answer made of that same
// plan. The retrieve row goes the other way and reads back the file that the session wrote.
// Records arrive as data frames and are reduced to their count.
std::string Row() { return DataFrame({"ID"}, {"V1"}); }
RefPtr<IDataClass> Contracts() { return RefPtr<IDataClass>(New<TFakeDataClass>("CONTRACTS")); }
RefPtr<IStorage> Main() { return RefPtr<IStorage>(New<TTestStorage>("MAIN")); }
RefPtr<TParameters> Fields() {
  RefPtr<TParameters> p(New<TParameters>());
  p->Add("TITLE", Variant("a"));
  return p;
}
RefPtr<TLogAttributes> ChangeLog() {
  RefPtr<TLogAttributes> log(New<TLogAttributes>());
  log->Add("TITLE", Variant("a"));
  return log;
}
// A null result reads "nil", so it cannot be taken for data without records, which reads "0".
std::string Count(const RefPtr<IData>& data) { return data ? std::to_string(data->GetRecordsCount()) : "nil"; }
std::string Done() { return "done"; }

// A plan of three entries: a new file, a changed file and a removed one; the first two
// have their content in the folder. Watched without largeDataIndex, which the upload sets
// before the answer is read.
struct TPlan {
  // The folder is a member so that it stays in place for as long as the plan that points into it,
  // which covers the whole upload.
  TempDir dir;
  RefPtr<TFileTransfer> plan{New<TFileTransfer>()};

  // Building the plan also registers the watch, so a row has to create its TPlan before it calls
  // the session.
  explicit TPlan(TCatalogueEnv& e) {
    WriteFileText(dir / "a.txt", "alpha");
    WriteFileText(dir / "b.txt", "beta");
    plan->AddFile("F1", "a.txt", "h1", "", 0, 0, "", 5, 1, "insert", dir / "a.txt", {}, "", "");
    plan->AddFile("F2", "b.txt", "h2", "", 0, 0, "", 4, 2, "update", dir / "b.txt", {}, "", "");
    // With an empty path this entry has no content to send. The rows expect just "alpha" and
    // "beta", in plan order.
    plan->AddFile("F3", "c.txt", "h3", "", 0, 0, "ARCH0", 0, 1, "delete", "", {}, "", "");
    // The lambda gets a reference of its own to the plan instead of capturing this. The TPlan is
    // gone once the row's call ends, also by an exception, and the description may be asked for
    // after that.
    RefPtr<TFileTransfer> watched = plan;
    e.Watch([watched] {
      std::string text;
      for (int32_t i = 0; i < watched->Count(); ++i)
        text += watched->Get(i)->fFileID + ":" + watched->Get(i)->fArchiveID + ";";
      return text;
    });
  }
  // What the server made of the plan.
  std::string Answered() {
    // Read after the call. The answer lists two files, so the removed F3 is no longer there and
    // the text is "F1:ARCH1;F2:ARCH2;".
    std::string text;
    for (int32_t i = 0; i < plan->Count(); ++i) text += plan->Get(i)->fFileID + ":" + plan->Get(i)->fArchiveID + ";";
    return text;
  }
};

const char* kAnsweredPlan = R"([{"fileID":"F1","archiveID":"ARCH1"},{"fileID":"F2","archiveID":"ARCH2"}])";

// Names come out in the order of the table below with a plus sign only between them; no flag at
// all gives an empty text.
std::string FlagNames(TDocumentFileFlags flags) {
  std::string text;
  // The first element spells out std::pair so that the type of the list can be deduced; the plain
  // braces after it are then converted to that type.
  for (auto [flag, name] : {std::pair{ffFolder, "folder"}, {ffCompressed, "compressed"}, {ffEncrypted, "encrypted"},
                            {ffSigned, "signed"}, {ffNonRetrievable, "nonretrievable"}})
    if (flags.Contains(flag)) text += std::string(text.empty() ? "" : "+") + name;
  return text;
}

}  // namespace

std::vector<TCatalogueCase> DocumentCases() {
  // Served to both the add row and the edit row. The plan is a JSON string inside the results, so
  // it has to be quoted.
  const std::string answered = TestServer::Result("files", TestServer::Quote(kAnsweredPlan));
  return {
      {DocumentAdd, "document add with files and a change log",
       [](TCatalogueEnv& e) {
         TPlan plan(e);
         e.session.DocumentAdd(e.transaction, Contracts().get(), "D1", Fields().get(), plan.plan.get(), true,
                               ChangeLog().get());
         return plan.Answered();
       },
       "/document/add", 42,
       {"CLS=\"CONTRACTS\"", "ID=\"D1\"", "CHECKIN=true", "fields=<object>", "changedFields=<object>",
        "files=<object>"},
       {"alpha", "beta"}, answered, {}, "F1:ARCH1;F2:ARCH2;", "files", ""},
      {DocumentEdit, "document edit with files: the plan before CHECKIN",
       [](TCatalogueEnv& e) {
         TPlan plan(e);
         // The two flags differ, so exchanging them would show. The null change log means that no
         // changedFields is expected. The order of parameters is not that of the add row, where
         // CHECKIN comes ahead of the fields and the files come last.
         e.session.DocumentEdit(e.transaction, Contracts().get(), "D1", "V1", Fields().get(), plan.plan.get(), false,
                                true, nullptr);
         return plan.Answered();
       },
       "/document/edit", 42,
       {"CLS=\"CONTRACTS\"", "ID=\"D1\"", "fields=<object>", "VER=\"V1\"", "files=<object>", "CHECKIN=false",
        "unlock=true"},
       {"alpha", "beta"}, answered, {}, "F1:ARCH1;F2:ARCH2;", "files", ""},
      {DocumentDelete, "document delete with a change log",
       [](TCatalogueEnv& e) {
         // A false unlock is still sent and not left out.
         e.session.DocumentDelete(e.transaction, Contracts().get(), "D1", false, ChangeLog().get());
         return Done();
       },
       "/document/delete", 42, {"CLS=\"CONTRACTS\"", "ID=\"D1\"", "unlock=false", "changedFields=<object>"}, {}, "",
       {}, "done"},
      {DocumentCheckIn, "check in",
       [](TCatalogueEnv& e) {
         e.session.DocumentCheckIn(e.transaction, Contracts().get(), "D1", "W1", 2, 1, "reviewed");
         return Done();
       },
       "/document/checkin", 42,
       {"CLS=\"CONTRACTS\"", "ID=\"D1\"", "WVER=\"W1\"", "MAJOR=2", "MINOR=1", "CMNT=\"reviewed\""}, {}, "", {},
       "done"},
      {DocumentCheckOut, "check out",
       [](TCatalogueEnv& e) {
         return Count(e.session.DocumentCheckOut(e.transaction, Contracts().get(), "D1", "V1", "W1", "Draft"));
       },
       "/document/checkout", 42,
       {"CLS=\"CONTRACTS\"", "ID=\"D1\"", "VER=\"V1\"", "WVER=\"W1\"", "CAPT=\"Draft\""}, {}, "", {Row()}, "1"},
      {DocumentUndoCheckOut, "undo check out",
       [](TCatalogueEnv& e) {
         e.session.DocumentUndoCheckOut(e.transaction, Contracts().get(), "D1", "W1");
         return Done();
       },
       "/document/undocheckout", 42, {"CLS=\"CONTRACTS\"", "ID=\"D1\"", "WVER=\"W1\""}, {}, "", {}, "done"},
      {DocumentFinalize, "finalize two versions",
       [](TCatalogueEnv& e) {
         // The versions travel as one text in which each is followed by a carriage return and line
         // feed, the last one included.
         e.session.DocumentFinalize(e.transaction, Contracts().get(), "D1", {"a", "b"});
         return Done();
       },
       "/document/finalize", 42, {"CLS=\"CONTRACTS\"", "ID=\"D1\"", "VERS=\"a\\r\\nb\\r\\n\""}, {}, "", {}, "done"},
      {DocumentPack, "pack no version",
       [](TCatalogueEnv& e) {
         // An empty list is still sent, as an empty VERS, so the parameter does not vanish from
         // the request.
         e.session.DocumentPack(e.transaction, Contracts().get(), "D1", {});
         return Done();
       },
       "/document/pack", 42, {"CLS=\"CONTRACTS\"", "ID=\"D1\"", "VERS=\"\""}, {}, "", {}, "done"},
      {DocumentVersionsRead, "versions read in a storage",
       [](TCatalogueEnv& e) {
         std::string counts;
         // One item is expected for each data frame, and the counts are written side by side: "10"
         // means one record in the first frame and none in the second. An empty frame must
         // therefore give data without records; a null would read "1nil".
         for (const auto& data : e.session.DocumentVersionsRead(e.transaction, Contracts().get(), Main().get(), "D1"))
           counts += Count(data);
         return counts;
       },
       "/document/versions", 42, {"CLS=\"CONTRACTS\"", "storage=\"MAIN\"", "ID=\"D1\""}, {}, "", {Row(), ""}, "10"},
      {FilesRead, "files read in a storage",
       [](TCatalogueEnv& e) {
         // The storage is named STORAGE in this request but "storage" in the versions request
         // above, and each row holds its request to that spelling.
         return Count(e.session.FilesRead(e.transaction, Contracts().get(), Main().get(), "V1"));
       },
       "/document/files", 42, {"CLS=\"CONTRACTS\"", "STORAGE=\"MAIN\"", "VER=\"V1\""}, {}, "", {Row()}, "1"},
      {FileVersionsRead, "file versions read without a storage",
       [](TCatalogueEnv& e) {
         // A null storage leaves the STORAGE parameter out; it is not sent as an empty value.
         return Count(e.session.FileVersionsRead(e.transaction, Contracts().get(), nullptr, "F1"));
       },
       "/document/file/versions", 42, {"CLS=\"CONTRACTS\"", "ID=\"F1\""}, {}, "", {Row()}, "1"},
      {FileRetrieve, "file retrieve into new folders, FLAG 9",
       [](TCatalogueEnv& e) {
         TempDir dir;
         // Neither "new" nor "deeper" exists yet, so the call has to create both folders before it
         // can write the file.
         std::string path = dir / "new/deeper/file.bin";
         // The extension and the flags start with values that must be replaced. FLAG 9 is 8 + 1
         // and reads "folder+signed"; if "encrypted" also appeared, the old flags would have been
         // kept.
         std::string extension = "old";
         TDocumentFileFlags flags{ffEncrypted};
         e.session.FileRetrieve(e.transaction, Contracts().get(), Main().get(), "ARCH1", path, true, extension, true,
                                flags);
         // The file must be read here, while the temporary folder is still in scope. Its content
         // came as a data frame, the extension and the flags as results.
         return ReadFileText(path) + " " + extension + " " + FlagNames(flags);
       },
       "/document/file", 42,
       {"CLS=\"CONTRACTS\"", "STORAGE=\"MAIN\"", "ARCHID=\"ARCH1\"", "GETEXT=true", "GETFLAGS=true"}, {},
       TestServer::Result("EXT", "\".pdf\"") + "," + TestServer::Result("FLAG", "9"), {"content"},
       "content .pdf folder+signed"},
  };
}

}  // namespace velmoran::test
