// The script class "Zip" (TZipJS): a zip archive on disk or in the local copy of a document
// file, opened on demand, optionally with a password (traditional PKWARE encryption, through
// client/documents/encrypted_zip_file.h). Members add entries from files, byte arrays or document
// files, extract entries, list entry names, pack a folder, unpack a whole archive, and
// compress or decompress byte buffers in the zlib format.
//
// Entry names come from the archive: every extraction below a folder is confined to it (an
// absolute name or one with ".." is refused before anything of it is written). An archive
// without entries unpacks to nothing.
//
// Threads: the script thread. The "Async" members take their request there (paths, bytes; a
// document file gives its local path), and only the archive and file work runs on the task
// pool; the asynchronous calls on one Zip run one after another. Work that changes document
// files (a document file as the target of an extract, the archive or the source of the
// statics) is done on the script thread, and the promise settles after it. A synchronous
// member called while an asynchronous one on the same Zip is under way is not ordered with it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/documents/encrypted_zip_file.h"
#include "common/base/v8_object.h"
#include "common/base/variant.h"

namespace velmoran {

class TDocumentFile;
class Tv8Engine;

class TZipJS : public Tv8Object {
public:
  // The archive path: the local path of a document file (nothing is fetched) or the text;
  // anything else raises. A missing password is empty (a plain archive).
  TZipJS(const Variant& zipPathOrFile, const Variant& password);
  ~TZipJS() override;

  // Opens the archive for reading, or for reading and writing (the file must exist).
  void Open(bool write);
  void Close();
  void Add(const std::string& fileName, const Variant& pathDataOrFile);
  // What an add reads, taken from its argument on the script thread: a path, or the bytes.
  struct TAddSource {
    std::string path;
    std::vector<uint8_t> bytes;
    bool isBytes = false;
  };
  static TAddSource AddSourceOf(const Variant& pathDataOrFile);
  void Add(const std::string& fileName, const TAddSource& source);
  void Extract(const std::string& fileName, const Variant& targetPathOrFile);
  std::vector<std::string> FileNames();

  const std::string& Path() const noexcept { return fPath; }

  // The static members (TZipJSHelper of the script class).
  static void ExtractAll(const Variant& zipPathOrFile, const Variant& targetPathOrFile);
  static void ZipDir(const Variant& sourcePathOrFileOrDir, const Variant& zipPathOrFile);
  // zlib format (header, deflate at the fastest level, Adler-32); an empty buffer gives an
  // empty result; a value that is no array raises the member's message.
  static std::vector<uint8_t> Deflate(const Variant& buffer);
  static std::vector<uint8_t> Inflate(const Variant& buffer);
  // The same on bytes taken from the buffer.
  static std::vector<uint8_t> DeflateBytes(const std::string& bytes);
  static std::vector<uint8_t> InflateBytes(const std::string& bytes);
  static std::string DeflateInput(const Variant& buffer);
  static std::string InflateInput(const Variant& buffer);

private:
  enum class TOpenMode { kNone, kRead, kReadWrite };
  void Reopen(TOpenMode mode);
  // The document file's owner must be new or checked out by the logged user.
  static void RequireWritableDocument(TDocumentFile* file);

  std::unique_ptr<TEncryptedZipFile> fArchive;
  TOpenMode fMode = TOpenMode::kNone;
  std::string fPath;
  std::string fPassword;
};

// The members of "Zip", whose class the engine has already.
void RegisterZipChain(Tv8Engine& engine);

}  // namespace velmoran
