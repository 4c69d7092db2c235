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
//   Pictures, Music, Videos,         likewise from XDG_PICTURES_DIR, XDG_MUSIC_DIR,
//   Downloads, Desktop               XDG_VIDEOS_DIR, XDG_DOWNLOAD_DIR, XDG_DESKTOP_DIR, else
//                                    $HOME/Pictures, /Music, /Videos, /Downloads, /Desktop
//   Roaming AppData                  $XDG_DATA_HOME, else $HOME/.local/share
//   ProgramData (all users' data)    $XDG_STATE_HOME, else $HOME/.local/state (no folder
//                                    shared by all users is writable on Linux; the log and
//                                    the data meant for "all users" go to the user's state)
//   HKEY_CURRENT_USER (registry)     $XDG_CONFIG_HOME, else $HOME/.config (+ "/velmoran")
//   Local AppData cache              $XDG_CACHE_HOME, else $HOME/.cache
//   Runtime objects                  $XDG_RUNTIME_DIR, else the temporary folder
//   User's temporary folder (%TEMP%) $TMPDIR, else "/tmp/velmoran-<uid>" (created 0700; when
//                                    it exists but is not the user's own private folder,
//                                    EInOutError: it is never shared with others; see
//                                    ForcePrivateFolder)
//   Program file (GetModuleFileName) /proc/self/exe
//   User name (GetUserName)          the passwd entry of the effective user, else $USER
//   Computer name                    gethostname, cut to 15 characters like a NetBIOS name
//   Preferred UI languages           $LANGUAGE (":"-separated), else $LC_ALL, $LC_MESSAGES,
//                                    $LANG; "en_US.UTF-8" becomes "en-US"; "C" and "POSIX"
//                                    are skipped
//
// $HOME falls back to the passwd entry of the effective user.
//
// Threads: any thread; the folders are read from the environment at each call. The private
// folder trees and the folders of them this process found private are process-wide, each
// under a lock of its own.
#pragma once

#include <sys/types.h>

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
  // Appended: the values above are kept.
  kfPictures,
  kfMusic,
  kfVideos,
  kfDownloads,
  kfDesktop,
};

// The folder without final "/"; never empty (falls back as the table above says). Raises
// EInOutError for kfTemp, and for kfRuntime without $XDG_RUNTIME_DIR, when the fallback
// "/tmp/velmoran-<uid>" is not the user's own private folder (see ForcePrivateFolder).
std::string KnownFolderPath(TKnownFolder folder);

// Creates the folder and its missing parents; each folder it creates is given `mode`
// explicitly, whatever the umask. An existing folder is left as it is, except in a private
// tree (see SetPrivateFolderTrees): there every folder on the way, made or met, is checked
// and made private as ForcePrivateFolder says, whatever `mode` asks; a folder of a private
// tree that this process made or checked before (or one right inside it) costs one look
// while it is still a folder of the user closed to others. Raises EInOutError naming the
// folder that cannot be created or used.
void ForceFolder(const std::string& path, mode_t mode);

// The tops of the folder trees the program keeps its own data and code in (the cache). A
// folder of such a tree (its top included; the outermost tree that holds a path counts)
// is only ever used when it is a real folder (not a link) of the effective user that group
// and others may not write to; one they may still look into is closed to mode 0700. So a
// folder that someone else made first where others may write (a shared folder with the
// sticky bit) is refused and never used. Relative paths and "/" are ignored; the list
// replaces the previous one. Threads: guarded by a lock of its own.
void SetPrivateFolderTrees(const std::vector<std::string>& tops);
std::vector<std::string> PrivateFolderTrees();

// A folder for files that no one else may see or replace (the temporary folder): its
// parents are created like ForceFolder with mode 0700, the folder itself (mode 0700) must
// be a real folder (not a link) owned by the effective user that group and others may not
// write to; one they may still look into (made by an earlier version) is closed to mode
// 0700. Raises EInOutError saying what is wrong otherwise.
void ForcePrivateFolder(const std::string& path);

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
