/*
 * Implements the script's path helpers as static functions and registers them under "__path". One
 * group works on the text alone, with "/" as the separator, and never touches the disk; FileName
 * and ChangeExt both build on Ext's idea of an extension. The other group asks the file system:
 * the yes/no tests answer false on failure, while changing attributes and reading times raise
 * EInOutError. Only Resolve applies the running script's folder; the file system calls take a
 * relative path as given, which means the process's working directory.
 */
#include "client/script_api/system/path_js.h"

#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "client/binding/engine/script_error.h"
#include "client/script_api/chain/script_class_chain.h"
#include "client/script_api/system/storage_js.h"
#include "common/base/date_time.h"
#include "common/services/environment.h"
#include "common/services/path_helper.h"
#include "platform/known_folders.h"

namespace velmoran {

namespace fs = std::filesystem;

namespace {

// Takes the error number as a parameter and adds the system's text for it, so callers pass errno
// right after the failing call.
[[noreturn]] void RaiseFileError(const std::string& what, const std::string& path, int error) {
  throw EInOutError(what + " \"" + path + "\": " + std::strerror(error));
}

// Script dates count milliseconds, while the Variant wants the program's own date value, hence the
// conversion.
Variant DateOfMs(int64_t ms) { return Variant::FromDate(JSTimeToDateTime(static_cast<double>(ms))); }

}  // namespace

// Empty without a context or when no script path is known; Resolve then combines the path with an
// empty folder.
std::string TPathJS::ScriptFolder(Tv8Context* context) {
  const std::string script = context ? context->CurrentScriptPath() : std::string();
  if (script.empty()) return {};
  return fs::path(script).parent_path().string();
}

std::string TPathJS::Resolve(Tv8Context* context, const std::string& path) {
  // A rooted path comes back unchanged, with no check that it exists.
  if (IsAbsolute(path)) return path;
  return TPathHelper::SmartCombine(ScriptFolder(context), path);
}

// Cuts at the last slash: "/a/b" gives "/a", "a/b/" gives "a/b", and a name without a slash gives
// an empty text.
std::string TPathJS::Dir(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  // For "/a" the cut would leave nothing, so the root itself is answered.
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string TPathJS::FileName(const std::string& path, bool noExtension) {
  const size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (!noExtension) return name;
  // Drops the last extension alone: "dir/report.tar.gz" gives "report.tar". A name such as
  // ".bashrc" has no extension by Ext's rule and stays whole.
  const std::string ext = Ext(name);
  return name.substr(0, name.size() - ext.size());
}

std::string TPathJS::Root(const std::string& path) { return IsAbsolute(path) ? "/" : ""; }

// The answer includes the dot: "a.tar.gz" gives ".gz". ChangeExt and FileName rely on that when
// they subtract its length.
std::string TPathJS::Ext(const std::string& path) {
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  // A dot before the last slash belongs to a folder: in "a.b/c" the dot is at 1 and the slash at
  // 3, so there is no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  // A dot that starts the name or ends the path does not begin an extension.
  if (dot == nameStart || dot + 1 == path.size()) return {};  // ".bashrc", "name."
  return path.substr(dot);
}

// Replaces the extension or adds one: "a/b.txt" with "md" gives "a/b.md", and ".bashrc" with "txt"
// gives ".bashrc.txt". The new extension may come with or without its dot.
std::string TPathJS::ChangeExt(const std::string& path, const std::string& ext) {
  const std::string old = Ext(path);
  std::string base = path.substr(0, path.size() - old.size());
  // A path like "name." has no extension but already ends in the dot, so "txt" is appended
  // directly and gives "name.txt". In the other cases an empty ext removes the old extension, and
  // a missing dot is supplied.
  if (!old.empty() || !base.ends_with('.')) {
    if (ext.empty()) return base;
    if (ext.front() != '.') base += '.';
  }
  return base + ext;
}

std::string TPathJS::Join(const std::vector<std::string>& parts) {
  if (parts.empty()) return {};
  std::string result = parts.front();
  // Combines from left to right, each part with the result so far. A single part is returned as it
  // was given.
  for (size_t i = 1; i < parts.size(); ++i) result = TPathHelper::SmartCombine(result, parts[i]);
  return result;
}

// Lists one folder without descending into it, leaving out subfolders. The results carry the given
// path in front of the name, in the order the directory yields them, which is not sorted.
std::vector<std::string> TPathJS::ReadDir(const std::string& path, const std::string& pattern) {
  const std::string match = pattern.empty() ? "*" : pattern;
  std::vector<std::string> files;
  std::error_code error;
  // An empty path lists the working directory. The error code overload lets a folder that cannot
  // be opened raise EInOutError with the path in its message instead of the library's own
  // exception.
  fs::directory_iterator it(path.empty() ? "." : path, error);
  if (error) throw EInOutError("Cannot list the folder \"" + path + "\": " + error.message());
  for (fs::directory_iterator end; it != end; it.increment(error)) {
    if (error) throw EInOutError("Cannot list the folder \"" + path + "\": " + error.message());
    std::error_code kind;
    // The test follows symbolic links, so a link to a folder is skipped too. An entry whose kind
    // cannot be read counts as no folder and goes on to the pattern.
    if (it->is_directory(kind)) continue;
    const std::string name = it->path().filename().string();
    // Names that begin with "." match like any other ("*" lists them too).
    if (fnmatch(match.c_str(), name.c_str(), 0) == 0) files.push_back(TPathHelper::SmartCombine(path, name));
  }
  return files;
}

bool TPathJS::IsAbsolute(const std::string& path) { return !path.empty() && path.front() == '/'; }

// Anything that exists and is not a folder counts, devices and sockets included. stat follows
// links, so a dangling link answers false here, in IsDir and in Exists.
bool TPathJS::IsFile(const std::string& path) {
  struct stat info{};
  return stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool TPathJS::IsDir(const std::string& path) {
  struct stat info{};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool TPathJS::Exists(const std::string& path) {
  struct stat info{};
  return stat(path.c_str(), &info) == 0;
}

// Reduces the attribute list to one question, read-only or not. An empty list, or one without a
// read-only entry, makes the file writable for its owner.
void TPathJS::Chmod(const std::string& path, const std::vector<int32_t>& attributes) {
  bool readOnly = false;
  for (int32_t number : attributes)
    if ((number & 0xFF) == 0) readOnly = true;
  struct stat info{};
  if (stat(path.c_str(), &info) != 0) RaiseFileError("Cannot change the attributes of", path, errno);
  // Keeps the permission bits and drops the file type bits that stat reports in the same field.
  mode_t mode = info.st_mode & 07777;
  // Only the owner's write bit changes: 0644 becomes 0444 when read-only and 0644 again when not.
  // Group and other write bits stay as they were.
  mode = readOnly ? static_cast<mode_t>(mode & ~static_cast<mode_t>(S_IWUSR)) : static_cast<mode_t>(mode | S_IWUSR);
  if (chmod(path.c_str(), mode) != 0) RaiseFileError("Cannot change the attributes of", path, errno);
}

// Answers milliseconds since the Unix epoch for access ('a'), modification ('m') or creation
// ('c'). It uses statx because plain stat has no creation time.
int64_t TPathJS::FileTimeMs(const std::string& path, char which) {
  struct statx info{};
  if (statx(AT_FDCWD, path.c_str(), 0, STATX_ATIME | STATX_MTIME | STATX_BTIME, &info) != 0)
    RaiseFileError("Cannot read the times of", path, errno);
  // Modification time is the default, and so the answer for 'c' when no creation time is
  // available.
  statx_timestamp time = info.stx_mtime;
  if (which == 'a') time = info.stx_atime;
  // The mask tells which fields were really filled in; some file systems keep no creation time,
  // and the field must not be read then.
  if (which == 'c' && (info.stx_mask & STATX_BTIME)) time = info.stx_btime;
  // The nanoseconds are cut to whole milliseconds: 12 s and 345678901 ns give 12345.
  return time.tv_sec * 1000 + time.tv_nsec / 1000000;
}

// Adds the same temporary-file and user-folder members to any script class template, so that two
// classes can share them.
template <class T>
void AddTemporaryAndKnownFolderStatics(TClassTemplateOf<T>& tmpl) {
  using Str = std::string;
  // One function serves all three temporary-file names; a missing extension is passed on as an
  // empty text.
  auto tempFile = [](Tv8Context*, const Variant& ext) {
    return Environment().TemporaryFile(VarHasValue(ext) ? ext.AsString() : Str());
  };
  // Makes a getter for one folder. It captures the folder's id by value, and the path is looked up
  // at each read rather than at registration.
  auto folder = [](TKnownFolder which) { return [which](Tv8Context*) { return KnownFolderPath(which); }; };
  tmpl.template StaticProperty<Str>(
          "tmpdir", [](Tv8Context*) { return Environment().TemporaryDir(); }, nullptr, "static readonly tmpdir: string")
      .template StaticProperty<Str>(
          "tempDirectory", [](Tv8Context*) { return Environment().TemporaryDir(); }, nullptr,
          "static readonly tempDirectory: string")
      .template StaticFunction<Str, Variant>("tmpfile", tempFile,
                                             "static getTmpFile( ext?: string | \".~tmp\" ): string")
      .template StaticFunction<Str, Variant>("getTmpFile", tempFile,
                                             "static getTmpFile( ext?: string | \".~tmp\" ): string")
      .template StaticFunction<Str, Variant>("getTempFile", tempFile,
                                             "static getTempFile( ext?: string | \".~tmp\" ): string")
      .template StaticProperty<Str>("picturesDirectory", folder(TKnownFolder::kfPictures), nullptr,
                                    "static readonly picturesDirectory: string")
      .template StaticProperty<Str>("musicDirectory", folder(TKnownFolder::kfMusic), nullptr,
                                    "static readonly musicDirectory: string")
      .template StaticProperty<Str>("videosDirectory", folder(TKnownFolder::kfVideos), nullptr,
                                    "static readonly videosDirectory: string")
      .template StaticProperty<Str>("documentsDirectory", folder(TKnownFolder::kfDocuments), nullptr,
                                    "static readonly documentsDirectory: string")
      .template StaticProperty<Str>("downloadsDirectory", folder(TKnownFolder::kfDownloads), nullptr,
                                    "static readonly downloadsDirectory: string");
}

// The template's body is in this source file, so the classes that use it are instantiated here; a
// further class needs its own line.
template void AddTemporaryAndKnownFolderStatics(TClassTemplateOf<TPathJS>& tmpl);
template void AddTemporaryAndKnownFolderStatics(TClassTemplateOf<TEnvironmentJS>& tmpl);

void RegisterPathChain(Tv8Engine& engine) {
  using Str = std::string;
  // Builds the three time functions, which differ only in the letter handed to FileTimeMs.
  auto times = [](char which) {
    return [which](Tv8Context*, const Str& path) { return DateOfMs(TPathJS::FileTimeMs(path, which)); };
  };
  auto& tmpl = ScriptClassOf<TPathJS>(engine, "__path");
  tmpl.New([](Tv8Context*, const Str&, void*) -> TPathJS* {
        RaiseScriptRefusal("Cannot create Path object. Use Path's static members instead.");
      })
      .StaticFunction<Str, Str>(
          "dir", [](Tv8Context*, const Str& path) { return TPathJS::Dir(path); }, "static dir(path: string): string")
      .StaticFunction<Str, Str, Variant>(
          "fileName",
          [](Tv8Context*, const Str& path, const Variant& noext) {
            // An omitted noext counts as false, so the extension is kept.
            return TPathJS::FileName(path, VarHasValue(noext) && noext.AsBoolean());
          },
          "static fileName(path: string, noext?: boolean | false ): string")
      .StaticFunction<Str, Str>(
          "root", [](Tv8Context*, const Str& path) { return TPathJS::Root(path); }, "static root(path: string): string")
      .StaticFunction<Str, Str>(
          "ext", [](Tv8Context*, const Str& path) { return TPathJS::Ext(path); }, "static ext(path: string): string")
      .StaticFunction<Str, Str, Str>(
          "changeext", [](Tv8Context*, const Str& path, const Str& ext) { return TPathJS::ChangeExt(path, ext); },
          "static changeext(path: string, ext: string): string")
      .StaticFunction<Str, Str>(
          "resolve",
          [](Tv8Context* context, const Str& path) {
            return TPathHelper::ToLongPath(TPathJS::Resolve(context, path));
          },
          "static resolve(path: string): string")
      .StaticFunction<Str, TRest<Str>>(
          "join", [](Tv8Context*, const std::vector<Str>& parts) { return TPathJS::Join(parts); },
          "static join(...args: string[]): string")
      .StaticFunction<std::vector<Str>, Str, Variant>(
          "readdir",
          [](Tv8Context*, const Str& path, const Variant& pattern) {
            // An omitted pattern becomes an empty text, which ReadDir reads as "*".
            return TPathJS::ReadDir(path, VarHasValue(pattern) ? pattern.AsString() : Str());
          },
          "static readdir(path: string, searchPattern?: string | '*' ): string[]")
      .StaticFunction<std::vector<Str>, Str, Variant>(
          "readDir",
          [](Tv8Context*, const Str& path, const Variant& pattern) {
            return TPathJS::ReadDir(path, VarHasValue(pattern) ? pattern.AsString() : Str());
          },
          "static readDir(path: string, searchPattern?: string | '*' ): string[]")
      .StaticFunction<bool, Str>(
          "isAbsolute", [](Tv8Context*, const Str& path) { return TPathJS::IsAbsolute(path); },
          "static isAbsolute(path: string): boolean")
      .StaticFunction<bool, Str>(
          "isRelative", [](Tv8Context*, const Str& path) { return !TPathJS::IsAbsolute(path); },
          "static isRelative(path: string): boolean")
      .StaticFunction<bool, Str>(
          "isFile", [](Tv8Context*, const Str& path) { return TPathJS::IsFile(path); },
          "static isFile(path: string): boolean")
      .StaticFunction<bool, Str>(
          "isDir", [](Tv8Context*, const Str& path) { return TPathJS::IsDir(path); },
          "static isDir(path: string): boolean")
      .StaticFunction<bool, Str>(
          "exists", [](Tv8Context*, const Str& path) { return TPathJS::Exists(path); },
          "static exists(path: string): boolean")
      .StaticFunction<void, Str, Variant>(
          "chmod",
          [](Tv8Context*, const Str& path, const Variant& attrs) {
            std::vector<int32_t> numbers;
            for (size_t i = 0; i < attrs.ArrayCount(); ++i) numbers.push_back(attrs.Element(i).AsInteger());
            TPathJS::Chmod(path, numbers);
          },
          "static chmod(path: string, attrs: FileAttribute[]): void")
      .StaticFunction<Variant, Str>("atime", times('a'), "static atime( path: string ): Date")
      .StaticFunction<Variant, Str>("mtime", times('m'), "static mtime( path: string ): Date")
      .StaticFunction<Variant, Str>("ctime", times('c'), "static ctime( path: string ): Date");
  AddTemporaryAndKnownFolderStatics(tmpl);
  // These constants are registered by name and value alone, so their type declarations are added
  // separately.
  tmpl.Const<Str>("delimiter", ":")
      .Const<Str>("separator", "/")
      .TypeDefine("static readonly delimiter: string")
      .TypeDefine("static readonly separator: string");
}

}  // namespace velmoran
