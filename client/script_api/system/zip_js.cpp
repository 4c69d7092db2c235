/*
 * Reduces untyped script arguments to a path or to bytes, then drives a zip archive or a zlib
 * stream with them. The instance members share one archive object and its open mode: adding,
 * extracting and listing open it when needed, and an add reopens it when it was opened only for
 * reading. The static archive members work on an archive of their own and leave that shared state
 * alone. The asynchronous handlers read their arguments before they queue pool work. The
 * registration at the end ties handlers and members to their script names.
 */
#include "client/script_api/system/zip_js.h"

#include <algorithm>
#include <filesystem>
#include <functional>

#include "client/binding/async/async_steps.h"
#include "client/binding/engine/type_helper.h"
#include "client/documents/document_file.h"
#include "client/documents/document_files.h"
#include "client/records/core/data_record.h"
#include "client/script_api/chain/script_class_chain.h"
#include "common/base/format.h"
#include "common/base/integer_var_types.h"
#include "common/base/var_utils.h"
#include "common/services/path_helper.h"
#include "common/services/stream_helper.h"
#include "platform/ascii_text.h"
#include "platform/confined_path.h"
#include "platform/known_folders.h"
#include "platform/stream.h"

namespace velmoran {

namespace {

constexpr const char kBadPath[] = "new Zip( pathOrFile, [password] ) is called with unsupported `pathOrFile` parameter type!";
constexpr const char kBadAddData[] =
    "Zip.add( fileName, pathDataOrFile ) is called with unsupported `pathDataOrFile` parameter type!";
constexpr const char kBadTarget[] =
    "Zip.extract( fileName, targetPathOrFile ) is called with unsupported `targetPathOrFile` parameter type!";
constexpr const char kNotCheckedOut[] =
    "Zip.extract( fileName, targetPathOrFile ) cannot be called on DocumentFile of not-checked-out document";
constexpr const char kNoArchive[] = "Cannot Zip.extractAll, specified zip file does not exist.";
constexpr const char kBadDeflate[] = "File.deflate(buffer) buffer is of invalid type.";
constexpr const char kBadInflate[] = "File.inflate(buffer) buffer is of invalid type.";
// What a buffer handed to inflate may grow to: the engine could not hold more as one array.
constexpr int64_t kInflateLimit = int64_t{1} << 31;

// Gives null when the value holds no document file, so callers use the result both as the test and
// as the object.
TDocumentFile* DocumentFileOf(const Variant& value) { return TTypeHelper::VariantAsObject<TDocumentFile>(value); }

// A text or a document file's local path; anything else is none.
bool PathOf(const Variant& value, std::string& path) {
  // The object test comes first, so a document file is never read as text. On false, path keeps
  // its old value: the constructor turns that into a refusal, while ZipDir converts the value
  // itself.
  if (TDocumentFile* file = DocumentFileOf(value)) {
    path = file->Path();
    return true;
  }
  if (value.IsString()) {
    path = value.AsString();
    return true;
  }
  return false;
}

// The bytes of a buffer argument: the element data of an array (a plain script array one
// byte per element), as many bytes as it has elements.
std::string BufferBytes(const Variant& buffer, const char* refusal) {
  // The caller passes its own message, so deflate and inflate share this code and still name the
  // right member.
  if (!buffer.IsArray()) RaiseScriptRefusal(refusal);
  const size_t count = buffer.ArrayCount();
  if (buffer.ElementType() == varVariant) {
    std::string bytes(count, '\0');
    // Only the low eight bits of an element count: 300 becomes 44, and -1 becomes the byte 0xFF.
    for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>(buffer.Element(i).AsInteger() & 0xFF);
    return bytes;
  }
  std::string data = buffer.ArrayData();
  // Elements wider than one byte bring more data than the array has elements. Four two-byte
  // elements with eight bytes of data give only the first four bytes.
  if (data.size() > count) data.resize(count);
  return data;
}

std::vector<uint8_t> BytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// The record a document file belongs to: its owner.
bool IsDocumentWritable(TDocumentFile* file) {
  // A file without an owner is not writable. A new record passes without a checkout; any other
  // must be checked out, and not by somebody else.
  TDataRecord* owner = file->Owner();
  if (!owner) return false;
  return owner->IsNew() || (owner->IsCheckedOut() && !owner->IsCheckedOutByAnother());
}

// The files below a document folder in tree order, each fetched first.
void CollectDocumentFiles(TDocumentFile* folder, std::vector<TDocumentFile*>& files) {
  // Walks depth first, so the files of a subfolder stand where the subfolder stood among its
  // siblings. Folders are not recorded themselves, so an empty one leaves no trace. The result
  // holds raw pointers and takes no ownership.
  TDocumentFiles* children = folder->Files();
  // The null test is part of the loop condition: a folder without a child list adds nothing.
  for (int32_t i = 0; children && i < children->Count(); ++i) {
    TDocumentFile* child = children->Get(i);
    if (!child) continue;
    child->Retrieve(false, {});
    if (child->GetIsFolder())
      CollectDocumentFiles(child, files);
    else
      files.push_back(child);
  }
}

}  // namespace

TZipJS::TZipJS(const Variant& zipPathOrFile, const Variant& password) {
  // Only the path is settled here. The archive is not opened, so a missing file shows no earlier
  // than the first member that opens it.
  if (!PathOf(zipPathOrFile, fPath)) RaiseScriptRefusal(kBadPath);
  fPassword = VarHasValue(password) ? V2Str(password) : std::string();
}

TZipJS::~TZipJS() = default;

void TZipJS::Reopen(TOpenMode mode) {
  if (fArchive) {
    // Ownership moves to a local and the mode is reset before Close. If Close throws, the Zip
    // already counts as closed and the old archive is destroyed on the way out.
    std::unique_ptr<TEncryptedZipFile> old = std::move(fArchive);
    fMode = TOpenMode::kNone;
    old->Close();
  }
  auto archive = std::make_unique<TEncryptedZipFile>(fPassword);
  archive->Open(fPath, mode == TOpenMode::kReadWrite ? TEncryptedZipFile::TMode::kReadWrite : TEncryptedZipFile::TMode::kRead);
  // The members are set only after Open has succeeded. If it throws, fArchive stays null, and the
  // next member that needs the archive tries again.
  fArchive = std::move(archive);
  fMode = mode;
}

// An explicit open starts afresh: an archive already open in the same mode is closed and opened
// again.
void TZipJS::Open(bool write) { Reopen(write ? TOpenMode::kReadWrite : TOpenMode::kRead); }

void TZipJS::Close() {
  // Closing a closed Zip does nothing. Path and password are kept, so a later add or extract opens
  // the archive again.
  if (!fArchive) return;
  std::unique_ptr<TEncryptedZipFile> archive = std::move(fArchive);
  fMode = TOpenMode::kNone;
  archive->Close();
}

// Needs no Zip instance and no open archive, which lets AddAsync run it before the pool work
// starts. Exactly one of path and bytes is meant, and isBytes tells which, so an empty array is
// still added as bytes.
TZipJS::TAddSource TZipJS::AddSourceOf(const Variant& pathDataOrFile) {
  TAddSource source;
  if (TDocumentFile* file = DocumentFileOf(pathDataOrFile)) {
    source.path = file->Path();
  } else if (pathDataOrFile.IsArray() && VarTypeIsInteger(pathDataOrFile.ElementType())) {
    // The array's data is taken whole here, whereas BufferBytes cuts it to one byte per element.
    source.bytes = BytesOf(pathDataOrFile.ArrayData());
    source.isBytes = true;
  } else if (pathDataOrFile.IsString()) {
    source.path = pathDataOrFile.AsString();
  } else {
    RaiseScriptRefusal(kBadAddData);
  }
  return source;
}

void TZipJS::Add(const std::string& fileName, const Variant& pathDataOrFile) {
  // Overload resolution picks the other Add here, because the argument is already a TAddSource.
  Add(fileName, AddSourceOf(pathDataOrFile));
}

void TZipJS::Add(const std::string& fileName, const TAddSource& source) {
  // The archive stays open for writing afterwards, so a run of adds opens it once. A later Extract
  // or FileNames uses the same archive, since those test only whether one is open.
  if (!fArchive || fMode != TOpenMode::kReadWrite) Reopen(TOpenMode::kReadWrite);
  if (source.isBytes)
    fArchive->AddBytes(fileName, source.bytes);
  else
    fArchive->AddFile(fileName, source.path);
}

void TZipJS::RequireWritableDocument(TDocumentFile* file) {
  // Throws instead of returning a result, so callers must run it before they write to the document
  // file.
  if (!IsDocumentWritable(file)) throw Exception(kNotCheckedOut);
}

void TZipJS::Extract(const std::string& fileName, const Variant& targetPathOrFile) {
  // An entry equal to fileName is extracted alone, to exactly the given target. Otherwise fileName
  // is a prefix, or "*" for everything, and the target is a folder or a document that gains files.
  // With the entries docs/a.txt and docs/b.txt, "docs/a.txt" gives one file and "docs/" gives
  // both.
  if (!fArchive) Reopen(TOpenMode::kRead);
  TDocumentFile* file = DocumentFileOf(targetPathOrFile);
  const bool toPath = !file && targetPathOrFile.IsString();
  const std::vector<std::string> names = fArchive->Names();
  // ASCII case is ignored, and the first match in archive order wins. An exact match also beats a
  // prefix: with the entries a and ab, "a" extracts only a.
  const auto exact = std::find_if(names.begin(), names.end(),
                                  [&](const std::string& name) { return AsciiSameText(name, fileName); });
  if (exact != names.end()) {
    if (file) {
      RequireWritableDocument(file);
      fArchive->ExtractToFile(*exact, file->Path());
    } else if (toPath) {
      fArchive->ExtractToFile(*exact, targetPathOrFile.AsString());
    } else {
      RaiseScriptRefusal(kBadTarget);
    }
    return;
  }
  std::vector<std::string> selected;
  for (const std::string& name : names)
    if (fileName == "*" || AsciiStartsWithText(name, fileName)) selected.push_back(name);
  // No match is not an error, and the target is not examined in that case.
  if (selected.empty()) return;
  if (file) {
    // Each entry becomes a new file of the target's document, its bytes the new file's content.
    RequireWritableDocument(file);
    // Owner() cannot be null here, since a file without an owner was refused just above. The
    // RefPtr keeps the collection alive for the whole loop, and the cast gives null if the object
    // behind the interface is another class.
    RefPtr<IDocumentFiles> owned = file->Owner()->Files();
    auto* list = owned ? dynamic_cast<TDocumentFiles*>(owned->_obj()) : nullptr;
    if (!list) throw Exception(kNotCheckedOut);
    for (const std::string& name : selected) {
      // A name ending in a slash is a folder entry and has no content to store.
      if (name.ends_with('/')) continue;
      // The new file has to exist first, because its Path is where the entry is unpacked.
      // ReplaceFile then takes the content from that same path.
      TDocumentFile* added = list->Add(name, std::string());
      fArchive->ExtractToFile(name, added->Path());
      added->ReplaceFile(added->Path());
    }
    return;
  }
  if (!toPath) RaiseScriptRefusal(kBadTarget);
  const std::string folder = targetPathOrFile.AsString();
  // Every name is checked before anything is written.
  std::vector<std::string> targets;
  // targets and selected share their index, so nothing may be skipped in this loop, folder entries
  // included.
  for (const std::string& name : selected) targets.push_back(ConfinedPath(folder, name));
  for (size_t i = 0; i < selected.size(); ++i) {
    if (selected[i].ends_with('/')) {
      // The mode is octal: full access for the owner, reading and entering for everybody else.
      ForceFolder(targets[i], 0755);
      continue;
    }
    // A link made inside the folder by an earlier entry is checked again here.
    fArchive->ExtractToFile(selected[i], ConfinedPath(folder, selected[i]));
  }
}

std::vector<std::string> TZipJS::FileNames() {
  // The archive stays open afterwards, so listing the names and then extracting opens it once.
  if (!fArchive) Reopen(TOpenMode::kRead);
  return fArchive->Names();
}

void TZipJS::ExtractAll(const Variant& zipPathOrFile, const Variant& targetPathOrFile) {
  std::string zipPath;
  if (TDocumentFile* file = DocumentFileOf(zipPathOrFile)) {
    // Unlike the constructor, which only takes the path, this fetches the document file before its
    // local copy is read.
    file->Retrieve(false, {});
    zipPath = file->Path();
  } else {
    zipPath = V2Str(zipPathOrFile);
  }
  TDocumentFile* targetFile = DocumentFileOf(targetPathOrFile);
  const std::string target = targetFile ? targetFile->Path() : V2Str(targetPathOrFile);
  std::error_code error;
  // The overload with an error code does not throw, so a missing path and a folder both end in the
  // same message.
  if (!std::filesystem::is_regular_file(zipPath, error)) throw Exception(kNoArchive);
  TEncryptedZipFile archive("");
  archive.Open(zipPath, TEncryptedZipFile::TMode::kRead);
  const std::vector<std::string> names = archive.Names();
  // Returns before the target is touched.
  if (names.empty()) return;
  archive.ExtractAll(target);
  // Into a document folder: its top-level entries become files of the folder.
  if (!targetFile || !targetFile->GetIsFolder() || names.size() < 2) return;
  std::vector<std::string> topLevel;
  for (const std::string& name : names)
    if (!name.empty() && name.find('/') == std::string::npos) topLevel.push_back(name);
  // Files are added in byte order of their names, not in archive order, so B.txt comes before
  // a.txt.
  std::sort(topLevel.begin(), topLevel.end());
  TDocumentFiles* children = targetFile->Files();
  for (const std::string& name : topLevel) {
    // The entry is already on disk after ExtractAll; its path is worked out again to give the new
    // child its content.
    const std::string local = ConfinedPath(target, name);
    children->Add(name, local);
  }
}

void TZipJS::ZipDir(const Variant& sourcePathOrFileOrDir, const Variant& zipPathOrFile) {
  std::string zipPath;
  // Values that are neither text nor a document file are converted here, not refused as in the
  // constructor.
  if (!PathOf(zipPathOrFile, zipPath)) zipPath = V2Str(zipPathOrFile);
  TDocumentFile* source = DocumentFileOf(sourcePathOrFileOrDir);
  if (!source) {
    // A plain path is packed by the archive class itself; the naming rules below serve document
    // files only.
    TEncryptedZipFile::ZipDirectoryContents(zipPath, V2Str(sourcePathOrFileOrDir), "");
    return;
  }
  source->Retrieve(false, {});
  std::vector<TDocumentFile*> files;
  if (source->GetIsFolder())
    CollectDocumentFiles(source, files);
  else
    files.push_back(source);
  // The closing slash makes the prefix test end at a folder boundary, so /d/a/ does not match
  // /d/ab.txt, and the names cut off below do not begin with a slash.
  std::string root = source->Path();
  if (!root.ends_with('/')) root += '/';
  std::error_code ignored;
  // Removes an older archive so that its entries do not mix with the new ones. This comes after
  // the files were collected, so a failed fetch leaves the old archive in place.
  std::filesystem::remove(zipPath, ignored);
  TEncryptedZipFile archive("");
  archive.Open(zipPath, TEncryptedZipFile::TMode::kCreate);
  for (TDocumentFile* file : files) {
    // With the root /d/docs/, the file /d/docs/a/b.txt is stored as a/b.txt. For a lone file the
    // root is its own path plus a slash, which that path cannot start with, so the short name is
    // used.
    const std::string path = file->Path();
    // A lone file is named by its own name.
    const std::string name = path.starts_with(root) ? path.substr(root.size()) : file->GetShortName();
    archive.AddFile(name, path);
  }
  archive.Close();
}

// Reading the variant is kept apart from compressing, so the asynchronous handlers can do the
// first before queuing and hand plain bytes to the pool.
std::string TZipJS::DeflateInput(const Variant& buffer) { return BufferBytes(buffer, kBadDeflate); }
std::string TZipJS::InflateInput(const Variant& buffer) { return BufferBytes(buffer, kBadInflate); }

std::vector<uint8_t> TZipJS::DeflateBytes(const std::string& bytes) {
  // No input gives no output at all, not even a zlib header; InflateBytes maps empty to empty in
  // the same way, so the round trip holds.
  if (bytes.empty()) return {};
  TMemoryStream input(bytes);
  TSmartPointer<TMemoryStream> output = CompressStream(&input);
  return StreamToBytes(*output);
}

std::vector<uint8_t> TZipJS::InflateBytes(const std::string& bytes) {
  if (bytes.empty()) return {};
  TMemoryStream input(bytes);
  // A small input can expand enormously, hence the limit of 2147483648 bytes. It is one above the
  // largest int32_t, so it must stay a 64-bit value.
  TSmartPointer<TMemoryStream> output = DecompressStream(&input, kInflateLimit);
  return StreamToBytes(*output);
}

std::vector<uint8_t> TZipJS::Deflate(const Variant& buffer) { return DeflateBytes(DeflateInput(buffer)); }

std::vector<uint8_t> TZipJS::Inflate(const Variant& buffer) { return InflateBytes(InflateInput(buffer)); }

namespace {

void AddHandler(Tv8Context*, TZipJS* zip, const std::string& fileName, const Variant& data) { zip->Add(fileName, data); }
void ExtractHandler(Tv8Context*, TZipJS* zip, const std::string& fileName, const Variant& target) {
  zip->Extract(fileName, target);
}
void ExtractAllHandler(Tv8Context*, const Variant& zip, const Variant& target) { TZipJS::ExtractAll(zip, target); }
void ZipDirHandler(Tv8Context*, const Variant& source, const Variant& zip) { TZipJS::ZipDir(source, zip); }
// The Zip pointer is not used: script calls deflate and inflate on an instance, but they need
// nothing from its archive.
std::vector<uint8_t> DeflateHandler(Tv8Context*, TZipJS*, const Variant& buffer) { return TZipJS::Deflate(buffer); }
std::vector<uint8_t> InflateHandler(Tv8Context*, TZipJS*, const Variant& buffer) { return TZipJS::Inflate(buffer); }

// The asynchronous twins: the request is taken here, on the script thread; the call holds the
// Zip until it settles.
TAsyncSteps<void> AddAsync(Tv8Context*, TZipJS* zip, const std::string& fileName, const Variant& data) {
  // AddSourceOf runs while the capture is built, before anything is queued. A wrong argument is
  // refused at once, and later changes to the script's array do not reach the copied bytes.
  return PoolSteps<void>([zip, fileName, source = TZipJS::AddSourceOf(data)] { zip->Add(fileName, source); });
}
TAsyncSteps<void> ExtractAsync(Tv8Context*, TZipJS* zip, const std::string& fileName, const Variant& target) {
  // A target of an unsupported type also takes this way, so Extract itself decides between
  // refusing it and finding no match.
  if (DocumentFileOf(target) || !target.IsString())
    return ScriptThreadSteps<void>([&] { zip->Extract(fileName, target); });
  // The text is captured as a string and wrapped in a new Variant on the pool, so the caller's
  // Variant is not used there.
  return PoolSteps<void>(
      [zip, fileName, path = target.AsString()] { zip->Extract(fileName, Variant(path)); });
}
TAsyncSteps<void> ExtractAllAsync(Tv8Context*, const Variant& zip, const Variant& target) {
  // One document file is enough to stay on the script thread, because ExtractAll fetches the
  // archive's file and adds children to the target's.
  if (DocumentFileOf(zip) || DocumentFileOf(target))
    return ScriptThreadSteps<void>([&] { TZipJS::ExtractAll(zip, target); });
  return PoolSteps<void>(
      [zipPath = V2Str(zip), targetPath = V2Str(target)] { TZipJS::ExtractAll(Variant(zipPath), Variant(targetPath)); });
}
TAsyncSteps<void> ZipDirAsync(Tv8Context*, const Variant& source, const Variant& zip) {
  // A document file as the source is fetched and walked. As the archive only its path is read, yet
  // it takes the same way.
  if (DocumentFileOf(source) || DocumentFileOf(zip))
    return ScriptThreadSteps<void>([&] { TZipJS::ZipDir(source, zip); });
  return PoolSteps<void>(
      [sourcePath = V2Str(source), zipPath = V2Str(zip)] { TZipJS::ZipDir(Variant(sourcePath), Variant(zipPath)); });
}
TAsyncSteps<std::vector<uint8_t>> DeflateAsync(Tv8Context*, TZipJS*, const Variant& buffer) {
  // A buffer of the wrong type is refused while the capture is built, before a pool step exists.
  return PoolSteps<std::vector<uint8_t>>(
      [bytes = TZipJS::DeflateInput(buffer)] { return TZipJS::DeflateBytes(bytes); });
}
TAsyncSteps<std::vector<uint8_t>> InflateAsync(Tv8Context*, TZipJS*, const Variant& buffer) {
  return PoolSteps<std::vector<uint8_t>>(
      [bytes = TZipJS::InflateInput(buffer)] { return TZipJS::InflateBytes(bytes); });
}

}  // namespace

void RegisterZipChain(Tv8Engine& engine) {
  // A member registered with kAsync has a handler returning TAsyncSteps and a signature returning
  // a Promise; the three must change together. Handlers of static members take no Zip pointer.
  ScriptClassOf<TZipJS>(engine, "Zip")
      .New<Variant, Variant>(
          [](Tv8Context*, const std::string&, void*, const Variant& zipPathOrFile, const Variant& password) {
            return New<TZipJS>(zipPathOrFile, password);
          },
          "constructor( zipPathOrFile: string | DocumentFile, password?: string | '' )")
      .Function<void, Variant>(
          "open", [](Tv8Context*, TZipJS* zip, const Variant& write) { zip->Open(V2Bool(write, false)); },
          "open( write?: boolean | false ): void")
      .Function<void>("close", [](Tv8Context*, TZipJS* zip) { zip->Close(); }, "close(): void")
      .Function<void, std::string, Variant>("add", AddHandler,
                                            "add( fileName: string, pathDataOrFile: string | DocumentFile ): void")
      .Function<void, std::string, Variant>(
          "addAsync", AddAsync, "addAsync( fileName: string, pathDataOrFile: string | DocumentFile ): Promise<void>",
          kAsync)
      .Function<void, std::string, Variant>(
          "extract", ExtractHandler,
          "extract( fileName: string, targetPathOrFile?: string | DocumentFile | undefined ): void")
      .Function<void, std::string, Variant>(
          "extractAsync", ExtractAsync,
          "extractAsync( fileName: string, targetPathOrFile?: string | DocumentFile | undefined ): Promise<void>",
          kAsync)
      .StaticFunction<void, Variant, Variant>(
          "extractAll", ExtractAllHandler,
          "static extractAll( zipPathOrFile: string | DocumentFile, targetPathOrFile: string | DocumentFile ): void")
      .StaticFunction<void, Variant, Variant>("extractAllAsync", ExtractAllAsync,
                                              "static extractAllAsync( zipPathOrFile: string | DocumentFile, "
                                              "targetPathOrFile: string | DocumentFile ): Promise<void>",
                                              kAsync)
      .StaticFunction<void, Variant, Variant>(
          "zipDir", ZipDirHandler,
          "static zipDir( sourcePathOrFileOrDir: string | DocumentFile, zipPathOrFile: string | DocumentFile ): void")
      .StaticFunction<void, Variant, Variant>("zipDirAsync", ZipDirAsync,
                                              "static zipDirAsync( sourcePathOrFileOrDir: string | DocumentFile, "
                                              "zipPathOrFile: string | DocumentFile ): Promise<void>",
                                              kAsync)
      .Function<std::vector<uint8_t>, Variant>("deflate", DeflateHandler, "deflate( buffer: Uint8Array ): Uint8Array")
      .Function<std::vector<uint8_t>, Variant>("deflateAsync", DeflateAsync,
                                               "deflateAsync( buffer: Uint8Array ): Promise<Uint8Array>", kAsync)
      .Function<std::vector<uint8_t>, Variant>("inflate", InflateHandler, "inflate( buffer: Uint8Array ): Uint8Array")
      .Function<std::vector<uint8_t>, Variant>("inflateAsync", InflateAsync,
                                               "inflateAsync( buffer: Uint8Array ): Promise<Uint8Array>", kAsync)
      .Property<Variant>(
          "fileNames",
          [](Tv8Context*, TZipJS* zip) {
            // Each read builds a new array, so changing it in script does not affect the archive.
            // The null setter below makes the property read-only.
            const std::vector<std::string> names = zip->FileNames();
            std::vector<Variant> items(names.begin(), names.end());
            return VarArrayOf(items);
          },
          nullptr, "readonly fileNames: string[]");
}

}  // namespace velmoran
