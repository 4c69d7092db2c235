/*
 * Stores compiled module code on disk and hands it back only when it still fits. The writer lays
 * out the fields in a fixed order, enciphers them and replaces the file; the reader deciphers and
 * walks the same fields in the same order, and a mismatch gives an empty result. Writer and reader
 * therefore have to change together, along with the form number, so that files of an earlier
 * layout are refused.
 */
#include "client/script_api/global/module_code_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <exception>

#include "common/services/crypto.h"
#include "platform/atomic_file.h"

namespace velmoran {

namespace {

constexpr std::string_view kMagic = "VMCC";
constexpr uint8_t kForm = 1;
// Both hashes are stored without a length, so this must equal the size of a raw SHA-256 digest and
// of the caller's textHash.
constexpr size_t kHashSize = 32;
constexpr mode_t kCacheFileMode = 0600;
// Far above any module's cache; a larger file is not read.
constexpr off_t kMaxCacheFileBytes = 64 << 20;

void PutU32(std::string& out, uint32_t value) {
  // Low byte first whatever the machine's byte order: 258 is written as 02 01 00 00.
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<char>((value >> (8 * k)) & 0xFF));
}

// Reads the next field of a parsed form; false when the form ends too early.
class TReader {
public:
  explicit TReader(std::string_view bytes) : fRest(bytes) {}
  bool Take(size_t count, std::string_view& out) {
    if (fRest.size() < count) return false;
    out = fRest.substr(0, count);
    fRest.remove_prefix(count);
    return true;
  }
  bool TakeU32(uint32_t& value) {
    std::string_view bytes;
    if (!Take(4, bytes)) return false;
    value = 0;
    // From the high byte down: 02 01 00 00 gives 0, 0, 1, then 1 * 256 + 2 = 258. The cast keeps
    // bytes above 7F from being sign-extended into the higher bits.
    for (size_t k = 4; k-- > 0;) value = (value << 8) | static_cast<uint8_t>(bytes[k]);
    return true;
  }
  bool AtEnd() const { return fRest.empty(); }

private:
  std::string_view fRest;
};

std::string Sha256(std::string_view bytes) {
  const TBytes digest = GetHashBytes(TBytes(bytes.begin(), bytes.end()));
  return std::string(digest.begin(), digest.end());
}

// The whole regular file (not followed through a link), empty when it is missing, not a
// regular file, too large or unreadable.
std::string ReadWholeFile(const std::string& path) {
  // O_NONBLOCK keeps the open from waiting on a pipe that has no writer; the file type is checked
  // after opening, on the descriptor itself.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return {};
  std::string bytes;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 && st.st_size <= kMaxCacheFileBytes) {
    bytes.resize(static_cast<size_t>(st.st_size));
    size_t had = 0;
    while (had < bytes.size()) {
      const ssize_t got = ::read(fd, bytes.data() + had, bytes.size() - had);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      had += static_cast<size_t>(got);
    }
    // A file that shrank or failed while being read is dropped whole, not returned in part.
    if (had != bytes.size()) bytes.clear();
  }
  ::close(fd);
  return bytes;
}

}  // namespace

std::string ModuleCodeCachePath(const std::string& modulePath) { return modulePath + ".cache"; }

std::string ModuleTextHash(std::string_view text) { return Sha256(text); }

std::string ReadModuleCodeCache(const std::string& modulePath, const std::string& textHash,
                                const std::string& engineVersion) {
  try {
    const std::string content = ReadWholeFile(ModuleCodeCachePath(modulePath));
    if (content.empty()) return {};
    const TBytes plain = Decrypt(reinterpret_cast<const uint8_t*>(content.data()), content.size(), FileKey(),
                                 PasswordIV());
    TReader reader(std::string_view(reinterpret_cast<const char*>(plain.data()), plain.size()));
    std::string_view magic, form, version, text, data, cache;
    uint32_t versionSize = 0, cacheSize = 0;
    // The tests run left to right and each Take moves the reader on, so their order is the file's
    // layout. The cache's hash comes last, computed only once the rest fits.
    if (!reader.Take(kMagic.size(), magic) || magic != kMagic || !reader.Take(1, form) ||
        static_cast<uint8_t>(form[0]) != kForm || !reader.TakeU32(versionSize) || !reader.Take(versionSize, version) ||
        version != engineVersion || !reader.Take(kHashSize, text) || text != textHash ||
        !reader.Take(kHashSize, data) || !reader.TakeU32(cacheSize) || !reader.Take(cacheSize, cache) ||
        !reader.AtEnd() || cache.empty() || Sha256(cache) != data)
      return {};
    // An accepted cache is never written again: the temporary files of killed writes of it
    // are removed here instead.
    RemoveStaleTemporaries(ModuleCodeCachePath(modulePath));
    // Copied because the view points into plain, which ends with this call.
    return std::string(cache);
  } catch (const std::exception&) {
    // A file that does not decipher is a stale cache like any other.
    return {};
  }
}

void WriteModuleCodeCache(const std::string& modulePath, const std::string& textHash,
                          const std::string& engineVersion, std::string_view cache) {
  if (cache.empty()) return;
  // With a version text of 4 bytes, 81 bytes precede the cache: 4 + 1 + 4 + 4 + 32 + 32 + 4.
  std::string plain(kMagic);
  plain.push_back(static_cast<char>(kForm));
  PutU32(plain, static_cast<uint32_t>(engineVersion.size()));
  plain += engineVersion;
  plain += textHash;
  plain += Sha256(cache);
  PutU32(plain, static_cast<uint32_t>(cache.size()));
  plain += cache;
  const TBytes sealed =
      Encrypt(reinterpret_cast<const uint8_t*>(plain.data()), plain.size(), FileKey(), PasswordIV());
  WriteRebuildableFile(ModuleCodeCachePath(modulePath), std::string(sealed.begin(), sealed.end()), kCacheFileMode);
}

}  // namespace velmoran
