/*
 * Inspects, protects, removes and transforms files on disk through POSIX calls and streams. The
 * queries go through lstat, so a link reports on itself, and they answer false when lstat fails
 * for whatever reason, not just for a missing path. Failed chmod, unlink and rename calls raise
 * EInOutError with the errno text.
 */
#include "client/documents/local_copy.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/services/crypto.h"
#include "common/services/enciphered_text.h"
#include "common/services/file_helper.h"
#include "common/services/file_times.h"
#include "common/services/text_file_reader.h"
#include "platform/exception.h"
#include "platform/known_folders.h"
#include "platform/stream.h"
#include "platform/utf_codec.h"

namespace velmoran {

namespace {

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;

[[noreturn]] void Fail(const std::string& what, const std::string& path) {
  throw EInOutError("Cannot " + what + " \"" + path + "\": " + std::strerror(errno));
}

}  // namespace

bool LocalCopyExists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

bool LocalCopyTime(const std::string& path, int64_t& milliseconds) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return false;
  // Digits below the millisecond are cut, not rounded: 12 s and 345678901 ns give 12345.
  milliseconds = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
  return true;
}

bool IsLaterThan(TDateTime utc, int64_t milliseconds) {
  int64_t fileTime = 0;
  return FileTimeOf(utc, fileTime) && fileTime > milliseconds;
}

bool IsLocalCopyReadOnly(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0;
}

void SetLocalCopyReadOnly(const std::string& path, bool readOnly) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  // Giving the permission back restores the owner's bit alone, so 0664 becomes 0444 and then 0644.
  const mode_t mode = readOnly ? (st.st_mode & ~kWriteBits) : (st.st_mode | S_IWUSR);
  // The mask drops the file-type bits that st_mode carries beside the permissions.
  if (chmod(path.c_str(), mode & 07777) != 0) Fail("change the permissions of", path);
}

void DeleteLocalCopy(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return;
  // lstat reports a link to a folder as a link, so it goes to unlink and the folder's contents
  // stay.
  if (S_ISDIR(st.st_mode)) {
    if (!ForceRemDirectories(path)) Fail("remove the folder", path);
  } else if (unlink(path.c_str()) != 0) {
    Fail("remove", path);
  }
}

void ForceLocalFolder(const std::string& path) { ForceFolder(path, kFolderMode); }

void MoveIntoPlace(const std::string& workFile, const std::string& path) {
  // rename works only within one file system, so the work file has to lie on the same one as the
  // path.
  if (std::rename(workFile.c_str(), path.c_str()) != 0) Fail("move the fetched file to", path);
}

std::string LocalFileHash(const std::string& path) {
  TFileStream file(path, fmOpenRead | fmNoFollow);
  return GetHashString(file);
}

void DecipherFile(const std::string& source, const std::string& target) {
  TFileStream input(source, fmOpenRead | fmNoFollow);
  TFileStream output(target, fmCreate | fmExclusive);
  Decrypt(input, FileKey(), PasswordIV(), output);
}

void EncodeFile(const std::string& source, const std::string& target, std::string_view header) {
  // The whole text is read and enciphered before the target is created, so a failure here leaves
  // no target behind.
  const std::string encoded = EncipherText(ReadTextFile(source), header);
  TFileStream output(target, fmCreate | fmExclusive);
  output.WriteBuffer(kUtf8Bom);
  output.WriteBuffer(encoded);
}

}  // namespace velmoran
