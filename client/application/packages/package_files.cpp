/*
 * Wraps the file system work by which package entries read, write, copy and clear their folders.
 * PackagePath turns a name into a path after checking it; the other functions take paths as given
 * and check no names. Deleting and listing look at a link itself, not at its target, so a folder
 * copy does not descend into linked folders. Nothing is remembered between calls: each function
 * looks at the disk anew.
 */
#include "client/application/packages/package_files.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "client/documents/local_copy.h"
#include "common/base/base_error.h"
#include "common/base/format.h"
#include "common/services/text_file_reader.h"
#include "platform/confined_path.h"
#include "platform/exception.h"
#include "platform/known_folders.h"
#include "platform/stream.h"
#include "platform/utf_codec.h"

namespace velmoran {

namespace fs = std::filesystem;

namespace {

fs::file_type TypeAt(const std::string& path) {
  // Does not throw: a missing path gives not_found and another failure gives none, so callers
  // comparing with regular or directory treat both as no match.
  std::error_code error;
  return fs::symlink_status(path, error).type();
}

[[noreturn]] void RaiseFileError(const std::string& what, const std::string& path, const std::error_code& error) {
  throw EInOutError(Format("Cannot %s \"%s\": %s", {Variant(what), Variant(path), Variant(error.message())}));
}

}  // namespace

void CheckPackageName(const std::string& name, const std::string& source) {
  bool valid = !name.empty() && name != "." && name != "..";
  // The cast matters where char is signed: the UTF-8 bytes of "é" (C3 A9) would be negative, hence
  // below 0x20, and the name refused.
  for (char c : name)
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) valid = false;
  if (!valid)
    throw EClientError("TPackage", "CheckName", -1, esError,
                       Format("The name \"%s\" of %s cannot name a file or folder of a package.",
                              {Variant(name), Variant(source)}));
}

std::string PackagePath(const std::string& folder, const std::string& name, const std::string& source) {
  // Needed besides ConfinedPath, which also takes paths of several parts: "a/b" stays below the
  // folder but is no single name.
  CheckPackageName(name, source);
  return ConfinedPath(folder, name);
}

void WritePackageText(const std::string& path, const std::string& text, bool byteOrderMark) {
  // A read-only file left from before would refuse to be opened for writing. A link is left alone
  // here and meets fmNoFollow below.
  if (TypeAt(path) == fs::file_type::regular) SetLocalCopyReadOnly(path, false);
  TFileStream out(path, fmCreate | fmNoFollow);
  if (byteOrderMark) out.WriteBuffer(std::string(kUtf8Bom));
  out.WriteBuffer(text);
}

std::string ReadPackageText(const std::string& path) { return ReadTextFile(path); }

std::string ReadPackageTextIfAny(const std::string& path) {
  return PackageFileExists(path) ? ReadTextFile(path) : std::string();
}

bool PackageFileExists(const std::string& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

bool PackageFolderExists(const std::string& path) { return TypeAt(path) == fs::file_type::directory; }

void DeletePackageFile(const std::string& path) {
  const fs::file_type type = TypeAt(path);
  // A folder at the path is left standing without an error; fs::remove would delete it if it were
  // empty.
  if (type == fs::file_type::not_found || type == fs::file_type::directory) return;
  std::error_code error;
  fs::remove(path, error);
  if (error) RaiseFileError("delete", path, error);
}

void DeletePackageFolder(const std::string& path) {
  if (TypeAt(path) == fs::file_type::not_found) return;
  DeleteLocalCopy(path);
}

void ForcePackageFolder(const std::string& path) { ForceFolder(path, 0700); }

void EmptyPackageFolder(const std::string& path) {
  std::error_code error;
  std::vector<std::string> entries;
  // Paths are collected before anything is deleted, because changing a folder during iteration
  // makes it unspecified what the iterator still returns.
  for (fs::directory_iterator it(path, error), end; !error && it != end; it.increment(error))
    entries.push_back(it->path().string());
  // A missing folder raises too, so callers create it first, as TPackageApp::Save does.
  if (error) RaiseFileError("list", path, error);
  for (const std::string& entry : entries) {
    if (TypeAt(entry) == fs::file_type::regular) SetLocalCopyReadOnly(entry, false);
    DeleteLocalCopy(entry);
  }
}

void CopyPackageFile(const std::string& source, const std::string& target) {
  if (TypeAt(target) == fs::file_type::regular) SetLocalCopyReadOnly(target, false);
  std::error_code error;
  fs::copy_file(source, target, fs::copy_options::overwrite_existing, error);
  // Reads as: Cannot copy to T the file "S": reason.
  if (error) RaiseFileError("copy to " + target + " the file", source, error);
}

void CopyPackageFolder(const std::string& source, const std::string& target) {
  // Made before the source is listed, so an empty source folder still yields an empty target.
  // Files found only in the target stay.
  ForcePackageFolder(target);
  const TPackageFolderEntries entries = ListPackageFolder(source);
  for (const std::string& file : entries.files)
    CopyPackageFile((fs::path(source) / file).string(), (fs::path(target) / file).string());
  for (const std::string& folder : entries.folders)
    CopyPackageFolder((fs::path(source) / folder).string(), (fs::path(target) / folder).string());
}

TPackageFolderEntries ListPackageFolder(const std::string& path) {
  TPackageFolderEntries entries;
  std::error_code error;
  for (fs::directory_iterator it(path, error), end; !error && it != end; it.increment(error)) {
    const fs::file_type type = it->symlink_status(error).type();
    if (type == fs::file_type::regular)
      entries.files.push_back(it->path().filename().string());
    else if (type == fs::file_type::directory)
      entries.folders.push_back(it->path().filename().string());
  }
  if (error) RaiseFileError("list", path, error);
  // Directory order is unspecified; sorting gives callers such as MirrorFolder the same row order
  // for the same files.
  std::sort(entries.files.begin(), entries.files.end());
  std::sort(entries.folders.begin(), entries.folders.end());
  return entries;
}

}  // namespace velmoran
