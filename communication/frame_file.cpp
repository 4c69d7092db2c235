/*
 * Provides the steps for saving a stream as a local file: checking the path, creating its folder
 * and copying the bytes block by block through a writer callback.
 */
#include "communication/frame_file.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/exception.h"

namespace velmoran {

int64_t CopyFrameTo(TStream* frame, const TAtomicFileWriter& write) {
  if (!frame) return 0;
  frame->SetPosition(0);
  std::vector<char> buffer(static_cast<size_t>(kFrameCopyBufferSize));
  int64_t copied = 0;
  for (;;) {
    const int64_t got = frame->Read(buffer.data(), kFrameCopyBufferSize);
    // A read may return less than a full buffer, so only the bytes received are written. With full
    // reads, 2.5 MiB goes out as 1048576, 1048576 and 524288 bytes.
    if (got <= 0) break;
    write(buffer.data(), static_cast<size_t>(got));
    copied += got;
  }
  return copied;
}

void CreateFileFolder(const std::string& filePath) {
  const std::filesystem::path folder = std::filesystem::path(filePath).parent_path();
  // A bare name such as "a.bin" has no parent folder to create.
  if (folder.empty()) return;
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) throw EInOutError("Cannot create the folder \"" + folder.string() + "\": " + error.message());
}

void RequireFilePath(const std::string& filePath, const char* operation) {
  if (filePath.empty()) throw EArgumentException(std::string(operation) + ": no local file path is given");
}

}  // namespace velmoran
