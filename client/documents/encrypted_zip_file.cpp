/*
 * Reads and writes zip archives through one libzip handle, which Open sets and Close or the
 * destructor gives up. Adding an entry only registers its source, compression and cipher; the data
 * is packed and written when the handle is closed. Reading goes through ReadEntry, which passes
 * pieces to a sink that fills a vector or a file. The password serves reads as the handle's
 * default and is set again on each entry added. The name encoding counts at the moment of adding,
 * the progress handler at Close.
 */
#include "client/documents/encrypted_zip_file.h"

#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <utility>

#include "common/base/format.h"
#include "platform/confined_path.h"
#include "platform/known_folders.h"
#include "platform/stream.h"
#include "platform/text_encoding.h"

namespace velmoran {

namespace {

constexpr const char kNoPassword[] = "Archive requires password!";
constexpr const char kInvalidPassword[] = "Invalid archive password!";
constexpr size_t kPiece = 65536;

// The text belongs to the zip_error_t, so it is copied into a string before zip_error_fini frees
// it.
std::string ErrorText(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

[[noreturn]] void RaiseArchiveError(zip_t* archive, const std::string& what) {
  throw EZipException(what + ": " + zip_strerror(archive));
}

// The password errors of an entry's read or open error; other errors as they are.
[[noreturn]] void RaiseReadError(int code, bool encrypted, const std::string& entryName) {
  if (code == ZIP_ER_NOPASSWD) throw EZipNoPassword(kNoPassword);
  // The check byte lets about one wrong password in 256 through; those end in the test below.
  if (code == ZIP_ER_WRONGPASSWD) throw EZipInvalidPassword(kInvalidPassword);
  // A wrong password that passes the one-byte check gives data that the inflater refuses or
  // whose CRC-32 differs.
  if (encrypted && (code == ZIP_ER_CRC || code == ZIP_ER_COMPRESSED_DATA || code == ZIP_ER_INCONS ||
                    code == ZIP_ER_ZLIB))
    throw EZipInvalidPassword(kInvalidPassword);
  throw EZipException(Format("Cannot read \"%s\" of the archive: %s", {entryName, ErrorText(code)}));
}

// Closes the entry on each way out of ReadEntry, also when the sink throws.
struct TZipFileCloser {
  void operator()(zip_file_t* file) const noexcept { zip_fclose(file); }
};

// The regular files below the folder, as paths relative to it with "/".
void ListFiles(const std::filesystem::path& folder, std::vector<std::string>& names) {
  std::error_code error;
  for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    // Folders give no name of their own, so an empty one leaves no entry. Linked folders are not
    // entered.
    if (it->is_regular_file(error)) names.push_back(std::filesystem::relative(it->path(), folder).generic_string());
  }
  if (error) throw EZipException(Format("Cannot list the folder \"%s\": %s", {folder.string(), error.message()}));
}

}  // namespace

TEncryptedZipFile::TEncryptedZipFile(std::string password) : fPassword(std::move(password)) {}

TEncryptedZipFile::~TEncryptedZipFile() {
  if (fArchive) {
    // A failed zip_close leaves the handle allocated, so it has to be discarded.
    if (zip_close(fArchive) != 0) zip_discard(fArchive);
    fArchive = nullptr;
  }
}

zip* TEncryptedZipFile::Archive() const {
  if (!fArchive) throw EZipException("The archive is not open");
  return fArchive;
}

void TEncryptedZipFile::Open(const std::string& path, TMode mode) {
  if (fArchive) {
    // Opening again drops the unsaved changes of the archive held before; call Close first to keep
    // them.
    zip_discard(fArchive);
    fArchive = nullptr;
  }
  int flags = 0;
  switch (mode) {
    case TMode::kRead: flags = ZIP_RDONLY; break;
    case TMode::kReadWrite: flags = 0; break;
    case TMode::kCreate: flags = ZIP_CREATE | ZIP_TRUNCATE; break;
  }
  int code = 0;
  fArchive = zip_open(path.c_str(), flags, &code);
  if (!fArchive) throw EZipException(Format("Cannot open the archive \"%s\": %s", {path, ErrorText(code)}));
  // This default serves reading only; Added sets the password of the entries written. Without it
  // an encrypted entry fails with ZIP_ER_NOPASSWD.
  if (HasPassword() && zip_set_default_password(fArchive, fPassword.c_str()) != 0)
    RaiseArchiveError(fArchive, "Cannot set the archive's password");
}

void TEncryptedZipFile::Close() {
  if (!fArchive) return;
  if (fProgress)
    zip_register_progress_callback_with_state(
        fArchive, 0.01,
        [](zip_t*, double done, void* self) {
          // A progress handler that fails does not stop the writing.
          try {
            // libzip calls this from C code, which an exception must not cross.
            static_cast<TEncryptedZipFile*>(self)->fProgress(done);
          } catch (...) {
          }
        },
        nullptr, this);
  // The member is emptied first, so after a failed write the object counts as closed and the
  // destructor leaves the handle alone.
  zip_t* archive = std::exchange(fArchive, nullptr);
  if (zip_close(archive) != 0) {
    // Copied before zip_discard frees the handle that owns the text.
    const std::string reason = zip_strerror(archive);
    zip_discard(archive);
    throw EZipException("Cannot write the archive: " + reason);
  }
}

std::vector<std::string> TEncryptedZipFile::Names() const {
  zip_t* archive = Archive();
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  std::vector<std::string> names;
  for (zip_int64_t i = 0; i < count; ++i)
    if (const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS)) names.push_back(name);
  return names;
}

std::string TEncryptedZipFile::StoredName(const std::string& entryName) const {
  // A character that code page 437 has not is stored as "?".
  return fNameEncoding == TZipNameEncoding::kCodePage437 ? EncodeText(entryName, "CP437") : entryName;
}

// Must agree with StoredName, since libzip takes the bytes as the flag describes them: "é" is the
// one byte 0x82 in code page 437 but C3 A9 in UTF-8.
uint32_t TEncryptedZipFile::NameFlag() const noexcept {
  return fNameEncoding == TZipNameEncoding::kCodePage437 ? ZIP_FL_ENC_CP437 : ZIP_FL_ENC_UTF_8;
}

// Runs after zip_file_add, whose index it needs; for a replaced entry that is the index of the old
// one.
void TEncryptedZipFile::Added(int64_t index, int32_t compressionMethod) {
  const auto at = static_cast<zip_uint64_t>(index);
  if (zip_set_file_compression(fArchive, at, compressionMethod == kZipStored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0) != 0)
    RaiseArchiveError(fArchive, "Cannot compress the entry");
  if (HasPassword() && zip_file_set_encryption(fArchive, at, ZIP_EM_TRAD_PKWARE, fPassword.c_str()) != 0)
    RaiseArchiveError(fArchive, "Cannot encrypt the entry");
}

void TEncryptedZipFile::AddFile(const std::string& entryName, const std::string& filePath) {
  AddFile(entryName, filePath, kZipDeflate);
}

void TEncryptedZipFile::AddFile(const std::string& entryName, const std::string& filePath, int32_t compressionMethod) {
  if (compressionMethod != kZipDeflate && compressionMethod != kZipStored)
    throw EZipException(Format("Unsupported compression method %d", {Variant(compressionMethod)}));
  zip_t* archive = Archive();
  std::error_code error;
  // libzip reads the file only at Close, so a missing one is reported here, while the caller still
  // knows which it was. The file must stay in place until then.
  if (!std::filesystem::is_regular_file(filePath, error))
    throw EZipException(Format("Cannot add \"%s\" to the archive: it is not a file", {filePath}));
  zip_source_t* source = zip_source_file(archive, filePath.c_str(), 0, -1);
  if (!source) RaiseArchiveError(archive, "Cannot add \"" + filePath + "\" to the archive");
  const zip_int64_t index = zip_file_add(archive, StoredName(entryName).c_str(), source, ZIP_FL_OVERWRITE | NameFlag());
  if (index < 0) {
    // zip_file_add takes the source over only when it succeeds; after a failure it is still ours
    // to free.
    zip_source_free(source);
    RaiseArchiveError(archive, "Cannot add \"" + entryName + "\" to the archive");
  }
  Added(index, compressionMethod);
}

void TEncryptedZipFile::AddBytes(const std::string& entryName, const std::vector<uint8_t>& bytes) {
  zip_t* archive = Archive();
  // libzip frees the copy with free() once the archive is written.
  void* copy = std::malloc(bytes.empty() ? 1 : bytes.size());
  // For empty content one byte is asked for, because malloc(0) may return null and would pass for
  // a lack of memory here.
  if (!copy) throw std::bad_alloc();
  if (!bytes.empty()) std::memcpy(copy, bytes.data(), bytes.size());
  // The last argument hands the copy to the source, so from here on freeing the source frees the
  // copy too.
  zip_source_t* source = zip_source_buffer(archive, copy, bytes.size(), 1);
  if (!source) {
    std::free(copy);
    RaiseArchiveError(archive, "Cannot add \"" + entryName + "\" to the archive");
  }
  const zip_int64_t index = zip_file_add(archive, StoredName(entryName).c_str(), source, ZIP_FL_OVERWRITE | NameFlag());
  if (index < 0) {
    zip_source_free(source);
    RaiseArchiveError(archive, "Cannot add \"" + entryName + "\" to the archive");
  }
  Added(index, kZipDeflate);
}

void TEncryptedZipFile::ReadEntry(const std::string& entryName,
                              const std::function<void(const void*, size_t)>& sink) const {
  zip_t* archive = Archive();
  zip_stat_t stat;
  zip_stat_init(&stat);
  // Flags of 0 guess the name's encoding just as Names does, so a name returned there is found
  // here.
  if (zip_stat(archive, entryName.c_str(), 0, &stat) != 0)
    throw EZipException(Format("The archive has no entry \"%s\"", {entryName}));
  // Noted before reading, because it decides whether damaged data is reported as a wrong password
  // or as a plain read error.
  const bool encrypted = (stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE;
  std::unique_ptr<zip_file_t, TZipFileCloser> file(zip_fopen_index(archive, stat.index, 0));
  if (!file) RaiseReadError(zip_error_code_zip(zip_get_error(archive)), encrypted, entryName);
  std::vector<char> buffer(kPiece);
  for (;;) {
    // The CRC-32 is compared when the end is reached, so the sink may already have received all
    // the data when the error comes. Callers must drop what they collected: ReadBytes loses its
    // vector, ExtractToFile removes its file.
    const zip_int64_t count = zip_fread(file.get(), buffer.data(), buffer.size());
    if (count < 0) RaiseReadError(zip_error_code_zip(zip_file_get_error(file.get())), encrypted, entryName);
    if (count == 0) break;
    sink(buffer.data(), static_cast<size_t>(count));
  }
}

std::vector<uint8_t> TEncryptedZipFile::ReadBytes(const std::string& entryName) const {
  std::vector<uint8_t> bytes;
  ReadEntry(entryName, [&](const void* data, size_t count) {
    const auto* at = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), at, at + count);
  });
  return bytes;
}

void TEncryptedZipFile::ExtractToFile(const std::string& entryName, const std::string& targetPath) const {
  // Called for its check alone: with no open archive it raises before a folder is made or the
  // target is emptied.
  Archive();
  const std::filesystem::path target(targetPath);
  // A bare name such as "a.txt" has no parent path, and no folder is made for it.
  if (target.has_parent_path()) ForceFolder(target.parent_path().string(), 0755);
  // Opened outside the try, so a target that cannot be opened is not removed by the handler below.
  TFileStream out(targetPath, fmCreate | fmNoFollow);
  try {
    ReadEntry(entryName, [&](const void* data, size_t count) {
      if (out.Write(data, static_cast<int64_t>(count)) != static_cast<int64_t>(count))
        throw EZipException(Format("Cannot write \"%s\"", {targetPath}));
    });
  } catch (...) {
    // Only the file this extraction made or emptied goes.
    std::error_code ignored;
    std::filesystem::remove(targetPath, ignored);
    throw;
  }
}

// Stops at the first entry that fails; the entries extracted before it stay on disk.
void TEncryptedZipFile::ExtractAll(const std::string& folder) const {
  const std::vector<std::string> names = Names();
  // Every name is checked before anything is written.
  std::vector<std::string> targets;
  for (const std::string& name : names) targets.push_back(ConfinedPath(folder, name));
  for (size_t i = 0; i < names.size(); ++i) {
    // A name like "docs/" stands for a folder and has no content to extract.
    if (names[i].ends_with('/')) {
      ForceFolder(targets[i], 0755);
      continue;
    }
    // A link made inside the folder by an earlier entry is checked again here.
    ExtractToFile(names[i], ConfinedPath(folder, names[i]));
  }
}

void TEncryptedZipFile::ZipDirectoryContents(const std::string& zipPath, const std::string& folder,
                                         const std::string& password, TZipNameEncoding encoding,
                                         int32_t compressionMethod, TZipProgress progress) {
  std::vector<std::string> names;
  // Listed before the old archive is removed, so a folder that cannot be listed leaves that
  // archive in place.
  ListFiles(folder, names);
  std::error_code ignored;
  std::filesystem::remove(zipPath, ignored);
  TEncryptedZipFile archive(password);
  archive.SetNameEncoding(encoding);
  archive.SetProgress(std::move(progress));
  archive.Open(zipPath, TMode::kCreate);
  for (const std::string& name : names)
    archive.AddFile(name, (std::filesystem::path(folder) / name).string(), compressionMethod);
  // Closed explicitly, because the destructor would hide a failed write and would not report
  // progress.
  archive.Close();
}

}  // namespace velmoran
