// Zip archives, optionally protected with one password per archive. Entries are written
// deflate-compressed; with a password every entry written is encrypted with the traditional
// PKWARE cipher (ZipCrypto) and entries that are encrypted are decrypted with it on reading.
// The container, the cipher and deflate are libzip's: the 11 random bytes of each entry's
// encryption header come from its cryptographic random source, and every entry read is
// checked against its CRC-32.
//
// ZipCrypto is weak (known-plaintext attacks recover the keys); it is kept because the
// archives must open in the usual zip tools. The password is used as its UTF-8 bytes.
//
// Entries are streamed: a file added is read when the archive is written (Close), and an
// entry extracted to a file is copied in pieces, never held whole in memory.
//
// Threads: an archive object is used by one thread at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/exception.h"

struct zip;

namespace velmoran {

VELMORAN_EXCEPTION_CLASS(EZipException, Exception);
VELMORAN_EXCEPTION_CLASS(EZipPasswordException, EZipException);
VELMORAN_EXCEPTION_CLASS(EZipNoPassword, EZipPasswordException);       // "Archive requires password!"
VELMORAN_EXCEPTION_CLASS(EZipInvalidPassword, EZipPasswordException);  // "Invalid archive password!"

// How the names of the entries written are stored: as UTF-8 (flagged so in the entry) or
// as the bytes of the code page 437 of the classic zip tools.
enum class TZipNameEncoding { kUtf8, kCodePage437 };

// Compression methods of the entries written.
inline constexpr int32_t kZipStored = 0;
inline constexpr int32_t kZipDeflate = 8;

// Told, while an archive is written, which fraction of it is done (0 to 1).
using TZipProgress = std::function<void(double done)>;

// libzip ciphers and streams the entries, so TCryptor, TCryptStream, TEncryptStream, TDecryptStream,
// TEncryptedZCompressionStream, EZipInvalidOperation and a class function HasPassword(archive) are needless.
class TEncryptedZipFile {
public:
  enum class TMode {
    kRead,       // an existing archive, read only
    kReadWrite,  // an existing archive, read and changed; written on Close
    kCreate,     // a new archive (an existing file is replaced on Close)
  };

  // An empty password reads and writes plain archives.
  explicit TEncryptedZipFile(std::string password);
  // Closes the archive, writing what was added; a failure here is dropped (call Close).
  ~TEncryptedZipFile();
  TEncryptedZipFile(const TEncryptedZipFile&) = delete;
  TEncryptedZipFile& operator=(const TEncryptedZipFile&) = delete;

  bool HasPassword() const noexcept { return !fPassword.empty(); }
  bool IsOpen() const noexcept { return fArchive != nullptr; }

  // Raises EZipException with the reason when the archive cannot be opened.
  void Open(const std::string& path, TMode mode);
  // Writes the changes (when there are any) and closes; raises EZipException when the
  // archive cannot be written (the file on disk is then left as it was).
  void Close();

  // The names of the entries, in the archive's order.
  std::vector<std::string> Names() const;
  // Adds (or replaces) the entry from the file, which is read when the archive is written,
  // deflate-compressed, or with the compression method (kZipDeflate or kZipStored; any
  // other raises EZipException).
  void AddFile(const std::string& entryName, const std::string& filePath);
  void AddFile(const std::string& entryName, const std::string& filePath, int32_t compressionMethod);
  // How the names of the entries added from here on are stored (UTF-8 unless set).
  void SetNameEncoding(TZipNameEncoding encoding) noexcept { fNameEncoding = encoding; }
  // Told the progress while Close writes the archive; none unless set.
  void SetProgress(TZipProgress progress) { fProgress = std::move(progress); }
  void AddBytes(const std::string& entryName, const std::vector<uint8_t>& bytes);
  // The entry's content. Raises EZipNoPassword for an encrypted entry without a password and
  // EZipInvalidPassword when the password is wrong, whether the check byte of the
  // encryption header catches it or the CRC-32 of the data does.
  std::vector<uint8_t> ReadBytes(const std::string& entryName) const;
  // Writes the entry's content to the file (created or replaced, its folder created),
  // streamed; a failed extraction removes what it wrote.
  void ExtractToFile(const std::string& entryName, const std::string& targetPath) const;
  // Extracts every entry below the folder; an entry whose name would leave the folder
  // (absolute, "..", a link out of it) raises EPathConfinement and nothing of it is written.
  void ExtractAll(const std::string& folder) const;

  // Packs every file below the folder, in all subfolders, into a new archive at zipPath
  // (an existing file is replaced); entry names are the paths below the folder with "/",
  // stored in the encoding, each entry with the compression method; the progress (when
  // given) is told while the archive is written.
  static void ZipDirectoryContents(const std::string& zipPath, const std::string& folder,
                                   const std::string& password,
                                   TZipNameEncoding encoding = TZipNameEncoding::kUtf8,
                                   int32_t compressionMethod = kZipDeflate, TZipProgress progress = nullptr);

private:
  zip* Archive() const;
  // Copies the entry's data to the sink in pieces, with the password errors above.
  void ReadEntry(const std::string& entryName, const std::function<void(const void*, size_t)>& sink) const;
  void Added(int64_t index, int32_t compressionMethod);
  // The libzip flag of the names written, and a name as it is written.
  uint32_t NameFlag() const noexcept;
  std::string StoredName(const std::string& entryName) const;

  std::string fPassword;
  zip* fArchive = nullptr;
  TZipNameEncoding fNameEncoding = TZipNameEncoding::kUtf8;
  TZipProgress fProgress;
};

}  // namespace velmoran
