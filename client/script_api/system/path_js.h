// The script class "__path" over TPathJS (the prelude also names it io.path and io.Path):
// static path utilities. On Linux the separator is "/" and the delimiter of path lists ":";
// the known folders come from the user's user-dirs.dirs, else the XDG defaults; of the file
// attributes only read-only means something (the owner's write bit), the others are
// ignored; the creation time is the birth time where the file system keeps one, else the
// last-write time.
//
// Threads: the engine's thread.
#pragma once

#include <string>
#include <vector>

#include "common/base/v8_object.h"

namespace velmoran {

class Tv8Context;
class Tv8Engine;
template <class T>
class TClassTemplateOf;

class TPathJS : public Tv8Object {
public:
  TPathJS() = delete;

  // The folder of the running script; empty when no script file runs.
  static std::string ScriptFolder(Tv8Context* context);
  // A rooted path as it is; any other combined with the running script's folder.
  static std::string Resolve(Tv8Context* context, const std::string& path);

  static std::string Dir(const std::string& path);
  static std::string FileName(const std::string& path, bool noExtension);
  static std::string Root(const std::string& path);
  static std::string Ext(const std::string& path);
  static std::string ChangeExt(const std::string& path, const std::string& ext);
  static std::string Join(const std::vector<std::string>& parts);
  // The files (not folders) directly in the folder whose names match the pattern ("*" when
  // empty), each as the folder joined with its name.
  static std::vector<std::string> ReadDir(const std::string& path, const std::string& pattern);
  static bool IsAbsolute(const std::string& path);
  // A path that does not exist is neither a file nor a folder.
  static bool IsFile(const std::string& path);
  static bool IsDir(const std::string& path);
  static bool Exists(const std::string& path);
  // Attribute 0 (read-only) clears the owner's write bit; without it the bit is set.
  static void Chmod(const std::string& path, const std::vector<int32_t>& attributes);
  // The times in milliseconds since 1970 UTC; which: 'a' access, 'm' last write, 'c'
  // creation. Raises EInOutError for a path that cannot be examined.
  static int64_t FileTimeMs(const std::string& path, char which);
};

void RegisterPathChain(Tv8Engine& engine);

// The temporary folder and files and the user's known folders, static members that `Path`
// and `Environment` share (for TPathJS and TEnvironmentJS).
template <class T>
void AddTemporaryAndKnownFolderStatics(TClassTemplateOf<T>& tmpl);

}  // namespace velmoran
