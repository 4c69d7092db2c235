// The upload plan of a document's files (TFileTransfer, common/model/file_transfer.h) as
// the document files build it, and the steps that prepare a file's content for it:
//   - packing: the content (a file, or all files below a folder) as a zip archive
//     (deflate) in a new temporary file;
//   - enciphering: AES-256-CBC under the file key and the password vector, as fetched
//     files are deciphered (client/documents/local_copy.h);
//   - the size check: the plan's size field is unsigned 32-bit, so content of 4 GiB or more
//     is refused with EClientError rather than sent with a wrong size.
//
// TDocumentFileTransfer owns the temporary files made for its entries: they are removed
// when the transfer ends (RemoveTemporaries) or, at the latest, with the plan, so that a
// save that fails leaves none behind.
//
// Threads: one plan is used by one thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/model/file_transfer.h"

namespace velmoran {

// The largest content that the plan's size field holds.
inline constexpr uint64_t kMaxPlannedFileSize = 0xFFFFFFFFull;

class TDocumentFileTransfer : public TFileTransfer {
public:
  TDocumentFileTransfer() = default;
  ~TDocumentFileTransfer() override;

  // The path of a new temporary file (not created yet) that the plan removes later.
  std::string NewTemporaryFile(const std::string& extension);
  // Removes the temporary files made so far (failures are left to the cache cleaner).
  void RemoveTemporaries() noexcept;
  const std::vector<std::string>& Temporaries() const noexcept { return fTemporaries; }

private:
  std::vector<std::string> fTemporaries;
};

// Writes a new zip archive at zipPath: the file at localPath as one entry named entryName,
// or, when localPath is a folder, every file below it under its relative name.
void PackFileContent(const std::string& localPath, const std::string& entryName, const std::string& zipPath);

// Writes the AES-256-CBC cipher of the source's bytes (file key, password vector) to the
// new file target.
void EncipherFile(const std::string& source, const std::string& target);

// The size of the content at the path as the plan carries it; raises EClientError (the
// class name and the method given) naming the file when it is 4 GiB or more.
uint32_t PlannedFileSize(const std::string& path, const std::string& fileName, const std::string& className,
                         const std::string& method);

}  // namespace velmoran
