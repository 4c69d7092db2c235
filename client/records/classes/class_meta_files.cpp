/*
 * Builds the paths of cached class texts, stores and reads those texts, and compares file times
 * with a class's modification time. Writing encodes the text, replaces the file and then stamps
 * its time, which ClassFileAge later compares. Reading turns the raw bytes into UTF-8 first and
 * only then looks for the marker. Nothing is kept between calls, so the folder has to be made
 * before a write.
 */
#include "client/records/classes/class_meta_files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "client/records/core/record_cache_path.h"
#include "common/services/cache_folders.h"
#include "common/services/enciphered_text.h"
#include "common/services/text_file_reader.h"
#include "platform/atomic_file.h"
#include "platform/known_folders.h"
#include "platform/stream.h"
#include "platform/utf_codec.h"

namespace velmoran {

namespace {

constexpr mode_t kClassFolderMode = 0700;
constexpr mode_t kClassFileMode = 0400;  // read-only

constexpr std::string_view kUtf16LEBom = "\xFF\xFE";
constexpr std::string_view kUtf16BEBom = "\xFE\xFF";

// The status of the path itself (a link is not followed); false unless it is a regular file.
bool RegularFileStatus(const std::string& fileName, struct stat& st) {
  return lstat(fileName.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The text with every malformed sequence replaced by U+FFFD.
std::string WellFormedUtf8(std::string_view bytes) { return WellFormedUtf8Text(std::string(bytes)); }

}  // namespace

std::string ClassesFolder(const std::string& cacheRoot) {
  std::string folder = cacheRoot;
  // An empty root gives the relative "Classes/"; adding the slash there would point at the file
  // system root.
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder + "Classes/";
}

std::string ClassFolder(const std::string& cacheRoot, const std::string& label) {
  return CacheSubFolder(ClassesFolder(cacheRoot), label);
}

void ForceClassFolder(const std::string& folder) {
  std::string path = folder;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  ForceFolder(path, kClassFolderMode);
}

bool ClassFileExists(const std::string& fileName) {
  struct stat st {};
  return RegularFileStatus(fileName, st);
}

TClassFileAge ClassFileAge(const std::string& fileName, TDateTime modified) {
  struct stat st {};
  if (!RegularFileStatus(fileName, st)) return TClassFileAge::Missing;
  // Whole milliseconds, the rest cut off: 12 s and 345678901 ns give 12345. Finer file times would
  // otherwise hardly ever equal the class's time.
  const int64_t fileMs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
  const int64_t modifiedMs = DateTimeToJSTime(modified);
  if (fileMs < modifiedMs) return TClassFileAge::Older;
  return fileMs == modifiedMs ? TClassFileAge::Same : TClassFileAge::Newer;
}

std::string TextFromFileBytes(std::string_view bytes) {
  if (bytes.starts_with(kUtf8Bom)) return WellFormedUtf8(bytes.substr(kUtf8Bom.size()));
  if (bytes.starts_with(kUtf16LEBom)) return TextFromUtf16Bytes(bytes.substr(kUtf16LEBom.size()), false);
  if (bytes.starts_with(kUtf16BEBom)) return TextFromUtf16Bytes(bytes.substr(kUtf16BEBom.size()), true);
  return WellFormedUtf8(bytes);
}

std::string EncodeClassText(const std::string& text, bool developerMode) {
  if (developerMode || text.empty()) return text;
  return EncipherText(text, kEncryptedClassTextMarker);
}

std::string DecodeClassText(const std::string& content, const std::string& source) {
  return DecipherText(content, kEncryptedClassTextMarker, source, "cached class file");
}

std::string ReadClassFileIfAny(const std::string& fileName) {
  struct stat st {};
  // The size is looked at only after the status call succeeded, since `st` holds nothing useful
  // before.
  if (!RegularFileStatus(fileName, st) || st.st_size == 0) return {};
  return ReadClassFile(fileName);
}

std::string ReadClassFile(const std::string& fileName) {
  TFileStream file(fileName, fmOpenRead | fmNoFollow);
  // The size the open saw spares a second look at the file; the read ends at the end.
  std::string bytes;
  if (const int64_t size = file.OpenedSize(); size >= 0) {
    bytes.resize(static_cast<size_t>(size));
    // Cuts the buffer to what was really read: if 100 bytes were expected and 80 came, the 20 zero
    // bytes left over would otherwise end up in the text.
    bytes.resize(static_cast<size_t>(file.Read(bytes.data(), size)));
  } else {
    bytes = file.ReadRest();
  }
  // The byte-order mark must go first, as the marker is recognised only at the very beginning.
  return DecodeClassText(TextFromFileBytes(bytes), fileName);
}

void WriteClassFile(const std::string& fileName, const std::string& text, TDateTime modified, bool developerMode) {
  WriteCacheFileAtomically(fileName, EncodeClassText(text, developerMode), kClassFileMode);
  // Comes after the replacement, because the time belongs to the new file, not to the one it
  // replaced.
  SetLastWriteTimeUTC(fileName, modified);
}

}  // namespace velmoran
