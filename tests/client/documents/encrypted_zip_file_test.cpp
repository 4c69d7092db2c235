// Protected zip archives against the usual outside tools: what we write opens in unzip, 7z
// and Python's zipfile with the password; what zip and 7z write with ZipCrypto reads back
// byte-exact; wrong passwords and entry names that leave the target folder are refused.
#include "client/documents/encrypted_zip_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/confined_path.h"
#include "support/temp_env.h"

using namespace velmoran;
using velmoran::testing::ReadFileText;
using velmoran::testing::TempDir;
using velmoran::testing::WriteFileText;

namespace {

constexpr const char kPassword[] = "Secret-42";

// Runs the shell command; its exit code, with its output in `output`.
int Shell(const std::string& command, std::string* output = nullptr) {
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return -1;
  std::string text;
  char buffer[4096];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
  const int status = pclose(pipe);
  if (output) *output = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Text, and bytes that do not compress (larger than one piece of the reader).
struct TContent {
  std::string text = "first line\nsecond line\n";
  std::string binary;
  TContent() {
    std::mt19937 random(7);
    binary.resize(200000);
    for (char& c : binary) c = static_cast<char>(random() & 0xFF);
  }
};

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }
std::string Text(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// An archive of the content, written by us with the password.
void WriteOurs(const std::string& path, const std::string& password, const TContent& content) {
  TEncryptedZipFile zip(password);
  zip.Open(path, TEncryptedZipFile::TMode::kCreate);
  zip.AddBytes("text.txt", Bytes(content.text));
  zip.AddBytes("sub/binary.bin", Bytes(content.binary));
  zip.Close();
}

}  // namespace

// Each outside tool extracts what we wrote, with the password, to the same bytes.
TEST(EncryptedZipFile, OurArchivesOpenInOutsideTools) {
  struct TTool {
    const char* name;
    std::string command;  // extracts <zip> into <out> with <pw>
  };
  const std::vector<TTool> tools = {
      {"unzip", "unzip -q -o -P <pw> <zip> -d <out>"},
      {"7z", "7z t -p<pw> <zip> && 7z x -y -p<pw> -o<out> <zip>"},
      {"python", "python3 -c 'import sys,zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2], "
                 "pwd=sys.argv[3].encode())' <zip> <out> <pw>"},
  };
  TempDir dir;
  const TContent content;
  const std::string zip = dir / "ours.zip";
  WriteOurs(zip, kPassword, content);
  for (const TTool& tool : tools) {
    SCOPED_TRACE(tool.name);
    const std::string out = dir / tool.name;
    std::string command = tool.command;
    for (const auto& [key, value] : {std::pair<std::string, std::string>{"<zip>", Quote(zip)},
                                     {"<out>", Quote(out)}, {"<pw>", Quote(kPassword)}})
      for (size_t at; (at = command.find(key)) != std::string::npos;) command.replace(at, key.size(), value);
    std::string output;
    ASSERT_EQ(Shell(command, &output), 0) << output;
    EXPECT_EQ(ReadFileText(out + "/text.txt"), content.text);
    EXPECT_EQ(ReadFileText(out + "/sub/binary.bin"), content.binary);
  }
  // Every entry is deflated and encrypted (flag bit 0), its compressed size 12 bytes more
  // than its deflate data.
  std::string output;
  ASSERT_EQ(Shell("python3 -c 'import sys,zipfile\nfor i in zipfile.ZipFile(sys.argv[1]).infolist(): "
                "print(i.filename, i.flag_bits & 1, i.compress_type)' " + Quote(zip), &output), 0)
      << output;
  EXPECT_EQ(output, "text.txt 1 8\nsub/binary.bin 1 8\n");
}

// The same content under the same password gives other bytes (random encryption headers)
// and the same entries; an empty password writes plain deflate entries.
TEST(EncryptedZipFile, RandomHeadersAndPlainArchives) {
  TempDir dir;
  const TContent content;
  WriteOurs(dir / "a.zip", kPassword, content);
  WriteOurs(dir / "b.zip", kPassword, content);
  EXPECT_NE(ReadFileText(dir / "a.zip"), ReadFileText(dir / "b.zip"));
  WriteOurs(dir / "plain.zip", "", content);
  std::string output;
  ASSERT_EQ(Shell("python3 -c 'import sys,zipfile\nz=zipfile.ZipFile(sys.argv[1])\nfor i in z.infolist(): "
                "print(i.filename, i.flag_bits & 1, i.compress_type, len(z.read(i)))' " + Quote(dir / "plain.zip"),
                &output),
            0)
      << output;
  EXPECT_EQ(output, "text.txt 0 8 23\nsub/binary.bin 0 8 200000\n");
  for (const char* name : {"a.zip", "b.zip"}) {
    TEncryptedZipFile zip(kPassword);
    zip.Open(dir / name, TEncryptedZipFile::TMode::kRead);
    EXPECT_EQ(zip.Names(), (std::vector<std::string>{"text.txt", "sub/binary.bin"}));
    EXPECT_EQ(Text(zip.ReadBytes("sub/binary.bin")), content.binary);
  }
}

// Archives that zip and 7z write with ZipCrypto read back byte-exact, as bytes and to files.
TEST(EncryptedZipFile, OutsideArchivesReadBackByteExact) {
  struct TMaker {
    const char* name;
    std::string command;  // run in the folder <in>, writes <zip>
  };
  const std::vector<TMaker> makers = {
      {"zip", "cd <in> && zip -q -r -P <pw> <zip> ."},
      {"7z", "cd <in> && 7z a -tzip -mem=ZipCrypto -p<pw> <zip> ."},
  };
  TempDir dir;
  const TContent content;
  const std::string in = dir / "in";
  std::filesystem::create_directories(in + "/sub");
  WriteFileText(in + "/text.txt", content.text);
  WriteFileText(in + "/sub/binary.bin", content.binary);
  for (const TMaker& maker : makers) {
    SCOPED_TRACE(maker.name);
    const std::string zip = dir / (std::string(maker.name) + ".zip");
    std::string command = maker.command;
    for (const auto& [key, value] : {std::pair<std::string, std::string>{"<zip>", Quote(zip)},
                                     {"<in>", Quote(in)}, {"<pw>", Quote(kPassword)}})
      for (size_t at; (at = command.find(key)) != std::string::npos;) command.replace(at, key.size(), value);
    std::string output;
    ASSERT_EQ(Shell(command, &output), 0) << output;
    TEncryptedZipFile archive(kPassword);
    archive.Open(zip, TEncryptedZipFile::TMode::kRead);
    EXPECT_EQ(Text(archive.ReadBytes("text.txt")), content.text);
    EXPECT_EQ(Text(archive.ReadBytes("sub/binary.bin")), content.binary);
    const std::string out = dir / (std::string(maker.name) + "-out");
    archive.ExtractAll(out);
    EXPECT_EQ(ReadFileText(out + "/text.txt"), content.text);
    EXPECT_EQ(ReadFileText(out + "/sub/binary.bin"), content.binary);
  }
}

// A wrong password raises "Invalid archive password!", also when it passes the one-byte
// check of the encryption header (1 in 256 do): the CRC-32 or the inflater catches it.
// Without a password an encrypted entry raises "Archive requires password!".
TEST(EncryptedZipFile, WrongPasswordsAreRefused) {
  TempDir dir;
  const TContent content;
  const std::string zip = dir / "ours.zip";
  WriteOurs(zip, kPassword, content);
  ASSERT_EQ(Shell("cd " + Quote(dir.path()) + " && zip -q -P " + Quote(kPassword) + " theirs.zip ours.zip"), 0);
  // Stored (not deflated): a password past the check byte gives data only the CRC-32 refuses.
  ASSERT_EQ(Shell("cd " + Quote(dir.path()) + " && zip -q -0 -P " + Quote(kPassword) + " stored.zip ours.zip"), 0);
  for (const std::string& name : {std::string("ours.zip"), std::string("theirs.zip"), std::string("stored.zip")}) {
    SCOPED_TRACE(name);
    const std::string entry = name == "ours.zip" ? "text.txt" : "ours.zip";
    {
      TEncryptedZipFile archive("");
      archive.Open(dir / name, TEncryptedZipFile::TMode::kRead);
      try {
        archive.ReadBytes(entry);
        ADD_FAILURE() << "read without a password";
      } catch (const EZipNoPassword& e) {
        EXPECT_STREQ(e.what(), "Archive requires password!");
      }
    }
    // Enough wrong passwords that some pass the check byte (all but once in millions).
    for (int i = 0; i < 4000; ++i) {
      TEncryptedZipFile archive("wrong-" + std::to_string(i));
      archive.Open(dir / name, TEncryptedZipFile::TMode::kRead);
      try {
        archive.ReadBytes(entry);
        ADD_FAILURE() << "read with the password wrong-" << i;
      } catch (const EZipInvalidPassword& e) {
        EXPECT_STREQ(e.what(), "Invalid archive password!");
      } catch (const std::exception& e) {
        ADD_FAILURE() << "wrong-" << i << ": " << e.what();
      }
    }
  }
}

// Entry names that would leave the target folder are refused before anything is written;
// the password is taken as its UTF-8 bytes, as Python's zipfile takes them.
TEST(EncryptedZipFile, ExtractionStaysInsideItsFolder) {
  const char* const kEvil[] = {"../escaped.txt", "/tmp/absolute.txt", "a/../../escaped.txt", "..\\escaped.txt"};
  TempDir dir;
  for (const char* evil : kEvil) {
    SCOPED_TRACE(evil);
    const std::string zip = dir / "evil.zip";
    std::string output;
    ASSERT_EQ(Shell("python3 -c 'import sys,zipfile\nz=zipfile.ZipFile(sys.argv[1],\"w\")\nz.writestr(\"good.txt\",\"g\")\n"
                  "z.writestr(zipfile.ZipInfo(sys.argv[2]),\"e\")' " + Quote(zip) + " " + Quote(evil), &output),
              0)
        << output;
    const std::string target = dir / "target";
    TEncryptedZipFile archive("");
    archive.Open(zip, TEncryptedZipFile::TMode::kRead);
    EXPECT_THROW(archive.ExtractAll(target), EPathConfinement);
    EXPECT_FALSE(std::filesystem::exists(target + "/good.txt"));
    EXPECT_FALSE(std::filesystem::exists(dir / "escaped.txt"));
  }
  const std::string password = "p\xC3\xA4sswort";  // "pässwort"
  TContent content;
  WriteOurs(dir / "utf8.zip", password, content);
  std::string output;
  ASSERT_EQ(Shell("python3 -c 'import sys,zipfile; sys.stdout.write(zipfile.ZipFile(sys.argv[1]).read(\"text.txt\", "
                "pwd=\"p\\u00e4sswort\".encode(\"utf-8\")).decode())' " + Quote(dir / "utf8.zip"), &output),
            0)
      << output;
  EXPECT_EQ(output, content.text);
}

// A folder is packed with its subfolders, entry names with "/", and opens in unzip.
TEST(EncryptedZipFile, PacksAFolder) {
  TempDir dir;
  const std::string in = dir / "in";
  std::filesystem::create_directories(in + "/a/b");
  WriteFileText(in + "/top.txt", "top");
  WriteFileText(in + "/a/b/deep.txt", "deep");
  const std::string zip = dir / "packed.zip";
  WriteFileText(zip, "an old file in the way");
  TEncryptedZipFile::ZipDirectoryContents(zip, in, kPassword);
  TEncryptedZipFile archive(kPassword);
  archive.Open(zip, TEncryptedZipFile::TMode::kRead);
  std::vector<std::string> names = archive.Names();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a/b/deep.txt", "top.txt"}));
  std::string output;
  ASSERT_EQ(Shell("unzip -p -P " + Quote(kPassword) + " " + Quote(zip) + " a/b/deep.txt", &output), 0) << output;
  EXPECT_EQ(output, "deep");
}

// A failed extraction removes the file it made, and never what was in its way.
TEST(EncryptedZipFile, FailedExtractionsLeaveNothingBehind) {
  TempDir dir;
  const TContent content;
  WriteOurs(dir / "ours.zip", kPassword, content);
  {
    TEncryptedZipFile archive("not-the-password");
    archive.Open(dir / "ours.zip", TEncryptedZipFile::TMode::kRead);
    EXPECT_THROW(archive.ExtractToFile("sub/binary.bin", dir / "out/binary.bin"), EZipPasswordException);
    EXPECT_FALSE(std::filesystem::exists(dir / "out/binary.bin"));
  }
  TEncryptedZipFile archive(kPassword);
  archive.Open(dir / "ours.zip", TEncryptedZipFile::TMode::kRead);
  std::filesystem::create_directories(dir / "in-the-way");
  EXPECT_ANY_THROW(archive.ExtractToFile("text.txt", dir / "in-the-way"));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "in-the-way"));
  archive.ExtractToFile("text.txt", dir / "out/text.txt");
  EXPECT_EQ(ReadFileText(dir / "out/text.txt"), content.text);
}
