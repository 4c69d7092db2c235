// The facts of the running client: user and computer names, the computer identifier, the
// application language and every folder the client reads or writes. One instance per
// process, reached through Environment(), created on its first call and freed at exit.
//
// Every folder value ends with "/" unless its comment says otherwise. Where the folders
// come from on Linux (see platform/known_folders.h for the full mapping):
//   ApplicationDir            the folder of /proc/self/exe
//   TemporaryDir              the user's temporary folder + ApplicationName; it must be the
//                             user's own and closed to others (see ForcePrivateFolder in
//                             platform/known_folders.h), else it stays empty
//   ApplicationDataDir        $XDG_DATA_HOME (~/.local/share) + "Velmoran/" + ApplicationName
//                             (created with mode 0700, like every folder the program makes)
//   CommonApplicationDataDir  $XDG_STATE_HOME (~/.local/state) + "Velmoran/" + ApplicationName
//                             (created with mode 0700: it usually holds the log)
//   LogDir                    ApplicationDir, but CommonApplicationDataDir when the
//                             variable PROGRAMFILES is empty or ApplicationDir begins with it;
//                             created with mode 0700 (the log holds server texts and names)
//   MyDocuments               the XDG documents folder
//   CommandPath               ApplicationDir + "velmoran.command", else
//                             ApplicationDir + "../Command/velmoran.command", when present
// ApplicationName is the program file's name; only a final ".exe" is taken off (Linux
// programs have no extension, so "velmoran.command" keeps its full name, which the log
// file, its configuration file and the settings key carry).
//
// Threads: the instance is created during start-up on the main thread; the lazy reads of the
// computer identifier and of the editor path are not locked (main thread only).
#pragma once

#include <string>

#include "common/base/base_interface.h"

namespace velmoran {

class TOrvEnvironment : public TObject {
public:
  // Computes everything for the running program; `programFile` replaces /proc/self/exe
  // (tests). Never raises: a failing step is traced and leaves the later values empty
  // (only a temporary folder that is not private leaves TemporaryDir alone empty); its
  // message is kept (SetUpFailure).
  explicit TOrvEnvironment(const std::string& programFile = {});

  // Why the set-up stopped early, leaving the later folders (the cache root among them)
  // empty: the failing step's message with the system's reason ("... cannot be created: No
  // space left on device"); "" when every step ran.
  const std::string& SetUpFailure() const { return fSetUpFailure; }

  const std::string& SystemUser() const { return fSystemUser; }
  const std::string& Computer() const { return fComputer; }
  // The computer identifier from the registry value "ComponentPositions" of the key
  // "\Software\Velmoran\velmoran.tessark\UI" (created there once when the key exists);
  // read on the first call and kept, also when empty. A settings store that cannot be read
  // (damaged, the value not a string) counts as one without the key: the identifier is
  // empty, nothing is written, and a warning names the file. A string value whose items are
  // no integers raises EConvertError on that first call.
  std::string GetComputerUID();
  std::string ComputerUID() { return GetComputerUID(); }
  const std::string& ApplicationDir() const { return fAppDir; }
  const std::string& CommandPath() const { return fCommandPath; }
  const std::string& TemporaryDir() const { return fTempDir; }
  const std::string& LogDir() const { return fLogDir; }
  const std::string& CommonApplicationDataDir() const { return fCommonAppDataDir; }
  const std::string& ApplicationDataDir() const { return fAppDataDir; }
  const std::string& DebuggerDataDir() const { return fDebuggerDataDir; }
  const std::string& MyDocuments() const { return fMyDocuments; }
  const std::string& ApplicationFileName() const { return fApplicationFileName; }
  const std::string& ApplicationName() const { return fApplicationName; }
  const std::string& AppsRootDir() const { return fAppsRootDir; }
  const std::string& AppsRootDirNoTrailingDelimiter() const { return fAppsRootDirNoTrailingDelimiter; }
  const std::string& ApplicationLanguage() const { return fApplicationLanguage; }
  // Without final delimiter.
  const std::string& ClassRootDir() const { return fClassRootDir; }
  const std::string& CacheRootDir() const { return fCacheRootDir; }
  const std::string& CacheRootDirDefault() const { return fCacheRootDirDefault; }
  const std::string& StorageDriverDir() const { return fStorageDriverDir; }
  // An installed code editor, probed once: /usr/bin/code, /usr/share/code/code,
  // /snap/bin/code, then the same for codium; empty when none exists.
  std::string GetVSCodePath();
  std::string VSCodePath() { return GetVSCodePath(); }
  std::string ApplicationHelpPath() const { return fAppDir + "help/"; }

  // Stores the language when it differs from the current one (exact comparison) and makes
  // its locale identifier the conversion locale (TVarUtils::SetLocale; DefaultLocale for a
  // name without one). Number and date formatting stays locale-independent all the same; the
  // language travels to the server and to scripts.
  void SetApplicationLanguage(const std::string& value);
  // Store the value as given (no delimiter is added) and recompute the cache folders.
  void SetCacheRootDir(const std::string& value);
  void SetCacheRootDirDefault(const std::string& value);

  // The name of a new file in TemporaryDir: the prefix, 32 new hexadecimal digits and the
  // extension (".~tmp" when empty; a "." is added when it has none). Not created: create
  // it with fmCreate | fmExclusive (platform/stream.h), so that it is new and private.
  // Raises EInOutError with the reason when there is no temporary folder.
  std::string TemporaryFile(const std::string& extension) const;
  std::string TemporaryFile(const std::string& prefix, const std::string& extension) const;

private:
  friend TOrvEnvironment& Environment();
  void Construct(const std::string& programFile);
  void ComputeCacheFolders();

  std::string fSystemUser;
  std::string fComputer;
  std::string fComputerUID;
  bool fComputerUIDInitialized = false;
  std::string fAppDir;
  std::string fCommandPath;
  std::string fTempDir;
  std::string fTempDirError;  // why fTempDir is empty
  std::string fSetUpFailure;  // why the set-up stopped early
  std::string fLogDir;
  std::string fCommonAppDataDir;
  std::string fAppDataDir;
  std::string fDebuggerDataDir;
  std::string fMyDocuments;
  std::string fApplicationFileName;
  std::string fApplicationName;
  std::string fAppsRootDir;
  std::string fAppsRootDirNoTrailingDelimiter;
  std::string fApplicationLanguage;
  std::string fClassRootDir;
  std::string fCacheRootDir;
  std::string fCacheRootDirDefault;
  std::string fStorageDriverDir;
  std::string fVSCodePath;
  bool fVSCodeChecked = false;
};

// The process-wide instance, created on the first call. Its cache tree (see CacheTreeTop)
// is a private folder tree (SetPrivateFolderTrees, platform/known_folders.h): every cache
// folder must be the user's own and closed to others, and is refused otherwise. The tree
// follows SetCacheRootDir and SetCacheRootDirDefault of this instance.
TOrvEnvironment& Environment();

// The top folder of the cache, without final "/": the first folder below the default root
// on the way to the cache root (default + "Sample" for default + "Sample/demo/"), or the
// cache root itself when it does not lie below the default root.
std::string CacheTreeTop(const std::string& defaultRoot, const std::string& cacheRoot);

// Registry key and value of the computer identifier.
inline constexpr const char* kComputerUIDKey = "\\Software\\Velmoran\\velmoran.tessark\\UI";
inline constexpr const char* kComputerUIDValue = "ComponentPositions";

}  // namespace velmoran
