// Packing a folder with the options of the caller: the encoding of the entry names (UTF-8,
// flagged in the entry, or code page 437), the compression method of every entry (deflate
// or stored) and a progress handler told while the archive is written.
#include <gtest/gtest.h>
#include <zip.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "client/documents/encrypted_zip_file.h"
#include "support/temp_env.h"

using namespace velmoran;
using velmoran::testing::ReadFileText;
using velmoran::testing::TempDir;
using velmoran::testing::WriteFileText;

namespace {

// The general-purpose flags and the compression method of the archive's first local header.
struct TFirstHeader {
  // Both stay zero when the file is too short to hold the fields.
  uint16_t flags = 0;
  uint16_t method = 0;
};

// Reads the archive as raw bytes instead of through the zip library, so the test sees what was
// really written. In a local header the flags are at offsets 6 and 7 and the method at 8 and 9,
// low byte first: the bytes 00 08 at offset 6 give 0x0800.
TFirstHeader FirstHeader(const std::string& zipPath) {
  const std::string bytes = ReadFileText(zipPath);
  TFirstHeader header;
  if (bytes.size() < 10) return header;
  // The step through uint8_t matters where char is signed: a byte 0x80 would otherwise widen to
  // 0xFF80 and spoil the high half of the combined value.
  const auto at = [&](size_t i) { return static_cast<uint16_t>(static_cast<uint8_t>(bytes[i])); };
  header.flags = static_cast<uint16_t>(at(6) | (at(7) << 8));
  header.method = static_cast<uint16_t>(at(8) | (at(9) << 8));
  return header;
}

// Bits 11 and 0 of the general-purpose flags. The test masks out the others, which a compressor
// may set for its own reasons.
constexpr uint16_t kUtf8NameFlag = 0x0800;
constexpr uint16_t kEncryptedFlag = 0x0001;

}  // namespace

TEST(ZipDirectoryOptions, EncodingAndCompressionOfTheEntries) {
  struct TCase {
    const char* label;
    TZipNameEncoding encoding;
    int32_t method;
    const char* password;
    uint16_t expectedFlags;  // of the UTF-8 and encryption bits
  };
  const std::vector<TCase> cases = {
      {"UTF-8, deflate", TZipNameEncoding::kUtf8, kZipDeflate, "", kUtf8NameFlag},
      {"code page 437, stored", TZipNameEncoding::kCodePage437, kZipStored, "", 0},
      {"UTF-8, stored, protected", TZipNameEncoding::kUtf8, kZipStored, "pw", kUtf8NameFlag | kEncryptedFlag},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    const std::string in = dir / "in";
    std::filesystem::create_directories(in);
    // The é is two bytes in UTF-8 and also exists in code page 437, so both encodings can carry
    // the name. The dot ends the hex escape; a hex digit there would be read as part of it.
    WriteFileText(in + "/caf\xC3\xA9.txt", "coffee coffee coffee coffee");
    const std::string zipPath = dir / "packed.zip";
    TEncryptedZipFile::ZipDirectoryContents(zipPath, in, c.password, c.encoding, c.method);
    const TFirstHeader header = FirstHeader(zipPath);
    // This holds for the protected entry too: encryption shows in bit 0 and leaves the method
    // field as requested.
    EXPECT_EQ(header.method, static_cast<uint16_t>(c.method));
    EXPECT_EQ(header.flags & (kUtf8NameFlag | kEncryptedFlag), c.expectedFlags);
    TEncryptedZipFile archive(c.password);
    archive.Open(zipPath, TEncryptedZipFile::TMode::kRead);
    ASSERT_EQ(archive.Names(), std::vector<std::string>{"caf\xC3\xA9.txt"}) << "read back as UTF-8";
    archive.ExtractToFile(archive.Names()[0], dir / "out.txt");
    EXPECT_EQ(ReadFileText(dir / "out.txt"), "coffee coffee coffee coffee");
  }
}

TEST(ZipDirectoryOptions, TheProgressIsToldUpToTheEnd) {
  TempDir dir;
  const std::string in = dir / "in";
  std::filesystem::create_directories(in + "/sub");
  WriteFileText(in + "/a.txt", std::string(100000, 'a'));
  WriteFileText(in + "/sub/b.txt", std::string(100000, 'b'));
  std::vector<double> told;
  TEncryptedZipFile::ZipDirectoryContents(dir / "packed.zip", in, "", TZipNameEncoding::kUtf8, kZipDeflate,
                                      [&](double done) { told.push_back(done); });
  ASSERT_FALSE(told.empty());
  // Equal neighbours are allowed, a step back is not. Starting at 1 keeps the index i - 1 in
  // range.
  for (size_t i = 1; i < told.size(); ++i) EXPECT_LE(told[i - 1], told[i]);
  EXPECT_DOUBLE_EQ(told.back(), 1.0);
}

TEST(ZipDirectoryOptions, AnUnknownCompressionMethodIsRefused) {
  TempDir dir;
  const std::string in = dir / "in";
  std::filesystem::create_directories(in);
  WriteFileText(in + "/a.txt", "a");
  // The folder and its file are valid, so the method number is all there is to refuse.
  EXPECT_THROW(TEncryptedZipFile::ZipDirectoryContents(dir / "packed.zip", in, "", TZipNameEncoding::kUtf8, 12),
               EZipException);
}
