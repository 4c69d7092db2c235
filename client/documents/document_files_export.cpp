// TDocumentFiles: the export of a document's files into a folder with the index
// "files.json", and the import back. The import reads and checks the whole index first; a
// stored document that is not checked out is checked out for the first file it takes and
// checked in again after the last (a record in edit checks in with its next save).
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "client/documents/document_files.h"
#include "client/documents/document_file.h"
#include "client/documents/local_copy.h"
#include "client/records/core/data_record.h"
#include "common/base/base_error.h"
#include "common/base/string_helpers.h"
#include "common/serialization/json_text.h"
#include "common/services/text_file_reader.h"
#include "platform/confined_path.h"
#include "platform/stream.h"

namespace velmoran {

namespace fs = std::filesystem;

namespace {

constexpr const char* kIndexFile = "files.json";
constexpr const char* kContentFolder = "files";

std::string WithSlash(const std::string& folder) {
  return !folder.empty() && folder.back() == '/' ? folder : folder + "/";
}

void ExportRows(TDocumentFiles& files, const std::string& target, TJsonEmitter& json) {
  for (int32_t i = 0; i < files.Count(); ++i) {
    TDocumentFile* row = files.Get(i);
    if (!row || row->IsLink()) continue;
    const bool folder = row->GetIsFolder();
    json.Element();
    json.BeginObject();
    json.Member("name");
    json.String(row->GetName());
    json.Member("hash");
    json.String(row->Hash());
    json.Member("size");
    json.Int64(row->GetSize());
    json.Member("folder");
    json.Raw(folder ? "true" : "false");
    json.Member("encrypted");
    json.Raw(!folder && row->GetIsEncrypted() ? "true" : "false");
    json.Member("compressed");
    json.Raw(!folder && row->GetIsCompressed() ? "true" : "false");
    json.End();
    // Names come from the server: the copy stays below the export's content folder.
    const std::string path = ConfinedPath(target, AdjustForFileSystem(row->GetName()));
    if (folder) {
      ForceLocalFolder(path);
      if (row->HasFiles()) ExportRows(*row->Files(), target, json);
      continue;
    }
    ForceLocalFolder(TDocumentFile::PathFolder(path));
    row->Retrieve(false, std::string());
    const std::string local = row->Path();
    if (LocalCopyExists(local)) TDocumentFile::PathCopy(local, path);
    SetLocalCopyReadOnly(path, false);
  }
}

struct TImportEntry {
  std::string name, source;
  bool folder = false, encrypted = false, compressed = false;
};

bool BoolMember(const TJsonNode& element, const char* key, size_t index) {
  const TJsonNode* value = element.Member(key);
  if (!value || (value->Kind != TJsonNode::jTrue && value->Kind != TJsonNode::jFalse))
    throw EClientError("TDocumentFiles", "ImportData", -1, esError,
                       "files.json: entry %d has no boolean \"%s\"", {Variant(static_cast<int32_t>(index)), Variant(key)});
  return value->Kind == TJsonNode::jTrue;
}

// Switches the event dispatchers of the owner record and of its list off while it lives and
// gives them back the states they had, also when the import fails.
class TDispatchersOff {
public:
  explicit TDispatchersOff(TDataRecord* owner) {
    if (!owner) return;
    Off(owner->EventDispatcher());
    if (IRecordList* list = owner->Records()) Off(list->ListEventDispatcher());
  }
  ~TDispatchersOff() {
    for (auto it = fStates.rbegin(); it != fStates.rend(); ++it) it->first->SetEnabled(it->second);
  }
  TDispatchersOff(const TDispatchersOff&) = delete;
  TDispatchersOff& operator=(const TDispatchersOff&) = delete;

private:
  void Off(TRecordEventDispatcher* dispatcher) {
    if (!dispatcher) return;
    fStates.emplace_back(dispatcher, dispatcher->Enabled());
    dispatcher->SetEnabled(false);
  }
  std::vector<std::pair<TRecordEventDispatcher*, bool>> fStates;
};

}  // namespace

void TDocumentFiles::ExportData(const std::string& folder) {
  const std::string target = WithSlash(folder) + kContentFolder;
  ForceLocalFolder(target);
  TJsonEmitter json(false, false);
  json.BeginArray();
  ExportRows(*this, target, json);
  json.End();
  TFileStream index(WithSlash(folder) + kIndexFile, fmCreate | fmNoFollow);
  index.WriteBuffer(json.TakeText());
}

void TDocumentFiles::ImportData(const std::string& folder) {
  const std::string content = WithSlash(folder) + kContentFolder;
  TJsonDocument document;
  document.Parse(ReadTextFile(WithSlash(folder) + kIndexFile));
  // The whole index is read and checked before anything changes.
  std::vector<TImportEntry> entries;
  const TJsonNode* root = document.Root();
  if (root && root->Kind == TJsonNode::jArray) {
    for (uint32_t i = 0; i < root->Count; ++i) {
      const TJsonNode& element = root->Children[i];
      if (element.Kind != TJsonNode::jObject) continue;
      TImportEntry entry;
      const TJsonNode* name = element.Member("name");
      entry.name = name ? std::string(name->ValueText()) : std::string();
      entry.folder = BoolMember(element, "folder", i);
      entry.encrypted = BoolMember(element, "encrypted", i);
      entry.compressed = BoolMember(element, "compressed", i);
      std::string source;
      // The export wrote the content where the local copy lies: the name made safe for files.
      if (!TryConfinedPath(content, AdjustForFileSystem(entry.name), source))
        throw EClientError(ClassName(), "ImportData", -1, esError,
                           "files.json: the name \"%s\" leaves the folder of the files", {Variant(entry.name)});
      std::error_code error;
      if (entry.folder ? !fs::is_directory(source, error) : !fs::is_regular_file(source, error)) continue;
      entry.source = source;
      entries.push_back(std::move(entry));
    }
  }
  // A document that another user has checked out cannot take files: refused before anything
  // changes. Otherwise the import checks a stored document out for its files and in again.
  if (fOwner && fOwner->IsCheckedOutByAnother())
    throw EClientError(ClassName(), "ImportData", -1, esError,
                       "Checkout the document before adding or modifying its files!");
  FireFilesClear();
  DeleteAll();
  {
    TDispatchersOff quiet(fOwner);
    const bool wasCheckedOut = fOwner && fOwner->IsCheckedOut();
    bool checkedOut = false;
    for (const TImportEntry& entry : entries) {
      if (fOwner && !wasCheckedOut && !fOwner->IsNew() && !checkedOut) {
        fOwner->CheckOut();
        checkedOut = true;
      }
      TDocumentFile* row = Add(entry.name, entry.folder ? std::string() : entry.source);
      row->SetIsFolder(entry.folder);
      if (!entry.folder) {
        row->SetIsEncrypted(entry.encrypted);
        row->SetIsCompressed(entry.compressed);
      }
    }
    // Only what the import checked out is checked in again (versions kept, no comment).
    if (checkedOut) fOwner->CheckIn(-1, -1, std::string());
  }
  BuildFolderStructure();
  FireFilesOpen();
}

}  // namespace velmoran
