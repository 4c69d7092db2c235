/*
 * Prepares file content for upload by packing, enciphering and measuring it, and cleans up the
 * temporary files this needs. The steps work on plain paths and know nothing of the plan: only
 * paths taken from NewTemporaryFile are removed with it.
 */
#include "client/documents/file_transfer_plan.h"

#include "client/documents/local_copy.h"
#include "client/documents/encrypted_zip_file.h"
#include "common/base/base_error.h"
#include "common/services/cache.h"
#include "common/services/cache_folders.h"
#include "common/services/crypto.h"
#include "common/services/environment.h"
#include "common/services/file_helper.h"
#include "platform/stream.h"

namespace velmoran {

namespace {

constexpr const char* kTooLarge =
    "The file %s is %s bytes long: files of 4 GiB or more cannot be uploaded.";

}  // namespace

TDocumentFileTransfer::~TDocumentFileTransfer() { RemoveTemporaries(); }

std::string TDocumentFileTransfer::NewTemporaryFile(const std::string& extension) {
  std::string path = Environment().TemporaryFile("upload-", extension);
  // Noted before the file exists, so a step that fails halfway is cleaned up too.
  fTemporaries.push_back(path);
  return path;
}

void TDocumentFileTransfer::RemoveTemporaries() noexcept {
  for (const std::string& path : fTemporaries) {
    try {
      DeleteLocalCopy(path);
    } catch (...) {
      // A file that cannot be deleted now is handed to the cache's watch; nothing may escape, as
      // the destructor calls this.
      try {
        Cache().AddWatch(path, true, false, 0);
      } catch (...) {
        // nothing more can be done for it
      }
    }
  }
  fTemporaries.clear();
}

void PackFileContent(const std::string& localPath, const std::string& entryName, const std::string& zipPath) {
  if (IsFolderNoFollow(localPath)) {
    TEncryptedZipFile::ZipDirectoryContents(zipPath, localPath, "");
    return;
  }
  TEncryptedZipFile archive("");
  archive.Open(zipPath, TEncryptedZipFile::TMode::kCreate);
  archive.AddFile(entryName, localPath);
  archive.Close();
}

void EncipherFile(const std::string& source, const std::string& target) {
  TFileStream input(source, fmOpenRead | fmNoFollow);
  // With fmExclusive an existing target is refused, not overwritten.
  TFileStream output(target, fmCreate | fmExclusive);
  Encrypt(input, FileKey(), PasswordIV(), output);
}

uint32_t PlannedFileSize(const std::string& path, const std::string& fileName, const std::string& className,
                         const std::string& method) {
  const int64_t size = GetFileSize(path);
  // A negative size from GetFileSize is planned as 0. Above that, 4294967295 bytes still pass and
  // 4294967296 raise.
  if (size < 0) return 0;
  if (static_cast<uint64_t>(size) > kMaxPlannedFileSize)
    throw EClientError(className, method, -1, esError, kTooLarge, {Variant(fileName), Variant(std::to_string(size))});
  return static_cast<uint32_t>(size);
}

}  // namespace velmoran
