// The folders, names and languages that the client takes from the operating system.
//
// Linux mapping of the Windows known folders (every folder is returned without a final
// "/"; a variable that is unset, empty or not an absolute path counts as unset, as the XDG
// base directory rules say):
//
//   Windows                          Linux
//   -------------------------------  -----------------------------------------------------
//   Documents (FOLDERID_Documents)   $XDG_DOCUMENTS_DIR, else the XDG_DOCUMENTS_DIR line of
//                                    $XDG_CONFIG_HOME/user-dirs.dirs, else $HOME/Documents
//   Roaming AppData                  $XDG_DATA_HOME, else $HOME/.local/share
//   ProgramData (all users' data)    $XDG_STATE_HOME, else $HOME/.local/state (no folder
//                                    shared by all users is writable on Linux; the log and
//                                    the data meant for "all users" go to the user's state)
//   HKEY_CURRENT_USER (registry)     $XDG_CONFIG_HOME, else $HOME/.config (+ "/velmoran")
//   Local AppData cache              $XDG_CACHE_HOME, else $HOME/.cache
//   Runtime objects                  $XDG_RUNTIME_DIR, else the temporary folder
//   User's temporary folder (%TEMP%) $TMPDIR, else "/tmp/velmoran-<uid>" (created 0700 and
//                                    used only when it belongs to the user)
//   Program file (GetModuleFileName) /proc/self/exe
//   User name (GetUserName)          the passwd entry of the effective user, else $USER
//   Computer name                    gethostname, cut to 15 characters like a NetBIOS name
//   Preferred UI languages           $LANGUAGE (":"-separated), else $LC_ALL, $LC_MESSAGES,
//                                    $LANG; "en_US.UTF-8" becomes "en-US"; "C" and "POSIX"
//                                    are skipped
//
// $HOME falls back to the passwd entry of the effective user.
#pragma once

#include <string>
#include <vector>

namespace velmoran {

enum class TKnownFolder {
  kfDocuments,
  kfRoamingAppData,
  kfCommonAppData,
  kfConfig,
  kfCache,
  kfRuntime,
  kfTemp,
};

// The folder without final "/"; never empty (falls back as the table above says).
std::string KnownFolderPath(TKnownFolder folder);

// The user's home folder without final "/".
std::string HomeFolder();

// The full path of the running program file, from /proc/self/exe; empty when unreadable.
std::string ProgramFilePath();

// The user name of the process; empty when unknown.
std::string SystemUserName();

// The host name cut to 15 characters; empty when unknown.
std::string ComputerName();

// The user's preferred user-interface languages as locale names ("en-US"), best first.
std::vector<std::string> PreferredUILanguages();

// "en_US.UTF-8" -> "en-US", "de_DE@euro" -> "de-DE", "C"/"POSIX"/"" -> "".
std::string LocaleNameFromPosix(const std::string& posixName);

}  // namespace velmoran
