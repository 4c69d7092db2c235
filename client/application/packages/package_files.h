// What the package classes share on disk: the names a package folder takes from its files
// and records, text files with and without a byte-order mark, and folder removal and
// copying that never follow symbolic links.
//
// Names read from "package.json", "classes.json" and "apps.json", and the names of the
// classes and applications a package writes, become folder and file names: each must be one
// path component (not empty, not "." or "..", without "/", "\", NUL or other control
// characters); anything else is refused with EClientError before a file is touched.
#pragma once

#include <string>
#include <vector>

namespace velmoran {

// Raises EClientError naming the name and where it came from unless it is one path component.
void CheckPackageName(const std::string& name, const std::string& source);
// The folder joined with the checked name.
std::string PackagePath(const std::string& folder, const std::string& name, const std::string& source);

// Writes the text as UTF-8, after a byte-order mark when asked to (replacing the file).
void WritePackageText(const std::string& path, const std::string& text, bool byteOrderMark);
// The text of the file (byte-order mark detection; without one UTF-8 when the bytes are
// well-formed, otherwise Windows-1252); raises the file error.
std::string ReadPackageText(const std::string& path);
// The text of the file, or "" when there is no file at the path.
std::string ReadPackageTextIfAny(const std::string& path);

bool PackageFileExists(const std::string& path);
bool PackageFolderExists(const std::string& path);
// Removes the file when it is there (links as links).
void DeletePackageFile(const std::string& path);
// Removes the folder with everything below it when it is there; links are never followed.
void DeletePackageFolder(const std::string& path);
// Creates the folder (and its parents) when missing.
void ForcePackageFolder(const std::string& path);
// Deletes what the folder holds (files made writable first, and subfolders), keeping it.
void EmptyPackageFolder(const std::string& path);
// Copies the folder's files and subfolders into the target (made when missing), replacing
// files there; links below the source are passed over.
void CopyPackageFolder(const std::string& source, const std::string& target);
// Copies one file, replacing a target (made writable first).
void CopyPackageFile(const std::string& source, const std::string& target);

// The regular files and the folders directly in a folder, each sorted by name; links are
// passed over.
struct TPackageFolderEntries {
  std::vector<std::string> files;
  std::vector<std::string> folders;
};
TPackageFolderEntries ListPackageFolder(const std::string& path);

}  // namespace velmoran
