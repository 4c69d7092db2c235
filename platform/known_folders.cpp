#include "platform/known_folders.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <vector>

#include "platform/exception.h"
#include "platform/mutex.h"

namespace velmoran {

namespace {

std::string EnvPath(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !*v || v[0] != '/') return {};
  std::string s = v;
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

std::string PasswdHome() {
  long n = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buf(n > 0 ? static_cast<size_t>(n) : 16384);
  passwd pw{}, *res = nullptr;
  if (getpwuid_r(geteuid(), &pw, buf.data(), buf.size(), &res) == 0 && res && res->pw_dir)
    return res->pw_dir;
  return {};
}

std::string OrHome(const char* var, const char* sub) {
  std::string p = EnvPath(var);
  return p.empty() ? HomeFolder() + sub : p;
}

// The line of the variable in user-dirs.dirs: XDG_DOCUMENTS_DIR="$HOME/Documents".
std::string UserDirsLine(const std::string& variable) {
  std::ifstream in(KnownFolderPath(TKnownFolder::kfConfig) + "/user-dirs.dirs");
  std::string line;
  const std::string key = variable + "=";
  while (std::getline(in, line)) {
    if (line.compare(0, key.size(), key) != 0) continue;
    std::string v = line.substr(key.size());
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    if (v.compare(0, 5, "$HOME") == 0) v = HomeFolder() + v.substr(5);
    if (v.empty() || v[0] != '/') return {};
    while (v.size() > 1 && v.back() == '/') v.pop_back();
    return v;
  }
  return {};
}

// A user folder: its variable, else its line of user-dirs.dirs, else $HOME + the default.
std::string UserDir(const char* variable, const char* fallback) {
  std::string d = EnvPath(variable);
  if (d.empty()) d = UserDirsLine(variable);
  return d.empty() ? HomeFolder() + fallback : d;
}

std::string TempFolder() {
  std::string t = EnvPath("TMPDIR");
  if (!t.empty()) return t;
  // Another user may have made the name first: then it is refused, never shared.
  std::string dir = "/tmp/velmoran-" + std::to_string(geteuid());
  ForcePrivateFolder(dir);
  return dir;
}

[[noreturn]] void FolderError(const std::string& path, const std::string& why) {
  throw EInOutError("The folder \"" + path + "\" " + why);
}

std::string WithoutFinalSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Whether `path` is `top` or lies below it (both without final "/").
bool IsAtOrBelow(const std::string& path, const std::string& top) {
  return path.compare(0, top.size(), top) == 0 && (path.size() == top.size() || path[top.size()] == '/');
}

TMutex g_privateTreesLock;
std::vector<std::string> g_privateTrees GUARDED_BY(g_privateTreesLock);  // their tops, without final "/"

// The top of the outermost private tree that holds `path`; empty when none.
std::string PrivateTreeOf(const std::string& path) {
  TMutexLock lock(g_privateTreesLock);
  std::string found;
  for (const std::string& top : g_privateTrees)
    if (IsAtOrBelow(path, top) && (found.empty() || top.size() < found.size())) found = top;
  return found;
}

std::string ParentOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string ModeText(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

// The open folder `fd` (named `path`) must be the effective user's and closed to others:
// one that group or others may write to is refused (they may have put things there), one
// they may only look into is closed to mode 0700. The reason it is refused, empty when it
// is fit.
std::string PrivateFolderProblem(int fd, const std::string& hint) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return std::string("cannot be examined: ") + std::strerror(errno);
  if (!S_ISDIR(st.st_mode)) return "is not a folder";
  if (st.st_uid != geteuid())
    return "belongs to another user (uid " + std::to_string(st.st_uid) + "), not to uid " +
           std::to_string(geteuid()) + "; " + hint;
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    return "is open to other users (mode " + ModeText(st.st_mode) + "); it must have mode 0700";
  if ((st.st_mode & 07777) != 0700 && fchmod(fd, 0700) != 0)
    return std::string("cannot be closed to other users: ") + std::strerror(errno);
  return {};
}

// Opens the folder `name` in `parentFd` without following a link, creating it (mode 0700,
// whatever the umask) when it is missing, and checks it as PrivateFolderProblem says.
// `path` names it in errors. The open folder; the caller closes it.
int OpenPrivateFolderAt(int parentFd, const std::string& name, const std::string& path, const std::string& hint) {
  constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  int fd = openat(parentFd, name.c_str(), kFlags);
  if (fd < 0 && errno == ENOENT) {
    const bool created = mkdirat(parentFd, name.c_str(), 0700) == 0;
    if (!created && errno != EEXIST) FolderError(path, std::string("cannot be created: ") + std::strerror(errno));
    // The umask may have taken bits away; no one else can have put anything in its place.
    if (created && fchmodat(parentFd, name.c_str(), 0700, 0) != 0)
      FolderError(path, std::string("cannot be given its mode: ") + std::strerror(errno));
    fd = openat(parentFd, name.c_str(), kFlags);
  }
  if (fd < 0) {
    const int error = errno;
    struct stat st {};
    if (fstatat(parentFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
      if (S_ISLNK(st.st_mode)) FolderError(path, "is a link, not a folder of the user's own");
      if (!S_ISDIR(st.st_mode)) FolderError(path, "is not a folder");
    }
    FolderError(path, std::string("cannot be opened: ") + std::strerror(error));
  }
  const std::string problem = PrivateFolderProblem(fd, hint);
  if (!problem.empty()) {
    close(fd);
    FolderError(path, problem);
  }
  return fd;
}

// Every folder of `path` below `root` (an existing folder, or one ForceFolder has made) is
// opened, or made, from its parent's handle and checked: a folder swapped for a link on the
// way is never followed.
void ForcePrivateFoldersFrom(int fd, const std::string& root, const std::string& path, const std::string& hint);

void ForcePrivateFoldersBelow(const std::string& root, const std::string& path, const std::string& hint) {
  const int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) FolderError(root, std::string("cannot be opened: ") + std::strerror(errno));
  ForcePrivateFoldersFrom(fd, root, path, hint);
}

// The same from the open folder `fd` of `root` (closed here).
void ForcePrivateFoldersFrom(int fd, const std::string& root, const std::string& path, const std::string& hint) {
  size_t start = root == "/" ? 1 : root.size() + 1;
  while (start < path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string name = path.substr(start, end - start);
    start = end + 1;
    if (name.empty()) continue;  // "a//b"
    int next = -1;
    try {
      next = OpenPrivateFolderAt(fd, name, path.substr(0, end), hint);
    } catch (...) {
      close(fd);
      throw;
    }
    close(fd);
    fd = next;
  }
  close(fd);
}

// Creates every missing folder of `path`, each with `mode` set explicitly.
void CreateFolders(const std::string& path, mode_t mode) {
  size_t pos = 0;
  while (pos != std::string::npos) {
    pos = path.find('/', pos + 1);
    const std::string part = path.substr(0, pos);
    if (part.empty() || part.back() == '/') continue;
    if (mkdir(part.c_str(), mode) == 0) {
      // The umask may have taken bits away: the mode is set as asked.
      if (chmod(part.c_str(), mode) != 0)
        FolderError(part, std::string("cannot be given its mode: ") + std::strerror(errno));
    } else if (errno != EEXIST) {
      FolderError(part, std::string("cannot be created: ") + std::strerror(errno));
    }
  }
}

constexpr const char* kOwnFolderHint = "remove it, or let the program use a folder of your own";

// The folders of private trees that this process has made or checked (as ForcePrivateFolder
// says), with the user they belonged to. A folder asked for again, or one right inside such
// a folder, is taken as it is while it is a folder (not a link) of that user closed to
// others, which one look tells; any other new folder below one of them is made or checked
// from there rather than from the top of its tree. A folder that was removed, replaced or
// opened to others since is checked again, from the nearest checked folder above that
// still passes, or from the top. The top itself is looked at on every use, since it lies
// in a folder that others may share; below it only the user can change anything, so what
// this process checked there stays checked but for the user's own doing, which the look
// catches for the folder asked for.
class TCheckedFolders {
public:
  // Whether the folder, checked itself or right below a checked folder of `top`, is (still)
  // a folder of the user closed to others (then it counts as checked from now on).
  bool StillPrivate(const std::string& path, const std::string& top) {
    uid_t owner = 0;
    const bool checked = Find(path, owner);
    if (!checked && (path == top || !Find(ParentOf(path), owner))) return false;
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == owner && (st.st_mode & 077) == 0) {
      if (!checked) Remember(path, path, owner);
      return true;
    }
    if (checked) Forget(path);
    return false;
  }
  // The nearest checked folder above `path`, at or below `top`; empty when none.
  std::string CheckedAbove(const std::string& path, const std::string& top) {
    TMutexLock lock(fLock);
    for (std::string at = ParentOf(path); IsAtOrBelow(at, top); at = ParentOf(at)) {
      if (fFolders.count(at)) return at;
      if (at == top) break;
    }
    return {};
  }
  // Remembers `path` and the folders above it down from `top` (all at or below it).
  void Remember(const std::string& path, const std::string& top, uid_t owner) {
    TMutexLock lock(fLock);
    for (std::string at = path; IsAtOrBelow(at, top); at = ParentOf(at)) {
      fFolders[at] = owner;
      if (at == top) break;
    }
  }
  void Forget(const std::string& path) {
    TMutexLock lock(fLock);
    fFolders.erase(path);
  }

private:
  bool Find(const std::string& path, uid_t& owner) {
    TMutexLock lock(fLock);
    const auto found = fFolders.find(path);
    if (found == fFolders.end()) return false;
    owner = found->second;
    return true;
  }
  TMutex fLock;
  std::map<std::string, uid_t> fFolders GUARDED_BY(fLock);
};

TCheckedFolders& CheckedFolders() {
  static TCheckedFolders folders;
  return folders;
}

// Makes or checks the folders of `path` below the checked folder `from`; false (nothing
// raised) when `from` is no longer a private folder of the user, so that the caller goes
// the whole way from the top.
bool ForcePrivateFoldersFromChecked(const std::string& from, const std::string& path) {
  const int fd = open(from.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0 || !PrivateFolderProblem(fd, kOwnFolderHint).empty()) {
    if (fd >= 0) close(fd);
    CheckedFolders().Forget(from);
    return false;
  }
  ForcePrivateFoldersFrom(fd, from, path, kOwnFolderHint);
  return true;
}

}  // namespace

void SetPrivateFolderTrees(const std::vector<std::string>& tops) {
  std::vector<std::string> normal;
  for (const std::string& top : tops)
    if (!top.empty() && top[0] == '/' && WithoutFinalSlashes(top) != "/") normal.push_back(WithoutFinalSlashes(top));
  TMutexLock lock(g_privateTreesLock);
  g_privateTrees = std::move(normal);
}

std::vector<std::string> PrivateFolderTrees() {
  TMutexLock lock(g_privateTreesLock);
  return g_privateTrees;
}

void ForceFolder(const std::string& folder, mode_t mode) {
  const std::string path = WithoutFinalSlashes(folder);
  const std::string top = PrivateTreeOf(path);
  if (top.empty()) {
    CreateFolders(path, mode);
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) FolderError(path, "is not a folder");
    return;
  }
  // The top lies in a folder that others may share, where they may have made or changed
  // things: it is looked at every time. Below it only the user makes and changes folders.
  const bool topChecked = CheckedFolders().StillPrivate(top, top);
  if (topChecked && (path == top || CheckedFolders().StillPrivate(path, top))) return;
  const uid_t owner = geteuid();
  const std::string from = topChecked ? CheckedFolders().CheckedAbove(path, top) : std::string();
  if (from.empty() || !ForcePrivateFoldersFromChecked(from, path)) {
    const std::string above = ParentOf(top);
    CreateFolders(above, mode);
    ForcePrivateFoldersBelow(above, path, kOwnFolderHint);
  }
  CheckedFolders().Remember(path, top, owner);
}

void ForcePrivateFolder(const std::string& folder) {
  const std::string path = WithoutFinalSlashes(folder);  // "link/" would follow the link
  const std::string parent = ParentOf(path);
  if (parent != "." && parent != "/") ForceFolder(parent, 0700);
  ForcePrivateFoldersBelow(parent, path.find('/') == std::string::npos ? "./" + path : path,
                           "remove it or set TMPDIR to a folder of your own");
}

std::string HomeFolder() {
  std::string h = EnvPath("HOME");
  if (h.empty()) h = PasswdHome();
  if (h.empty()) h = "/";
  return h;
}

std::string KnownFolderPath(TKnownFolder folder) {
  switch (folder) {
    case TKnownFolder::kfDocuments: return UserDir("XDG_DOCUMENTS_DIR", "/Documents");
    case TKnownFolder::kfPictures: return UserDir("XDG_PICTURES_DIR", "/Pictures");
    case TKnownFolder::kfMusic: return UserDir("XDG_MUSIC_DIR", "/Music");
    case TKnownFolder::kfVideos: return UserDir("XDG_VIDEOS_DIR", "/Videos");
    case TKnownFolder::kfDownloads: return UserDir("XDG_DOWNLOAD_DIR", "/Downloads");
    case TKnownFolder::kfDesktop: return UserDir("XDG_DESKTOP_DIR", "/Desktop");
    case TKnownFolder::kfRoamingAppData: return OrHome("XDG_DATA_HOME", "/.local/share");
    case TKnownFolder::kfCommonAppData: return OrHome("XDG_STATE_HOME", "/.local/state");
    case TKnownFolder::kfConfig: return OrHome("XDG_CONFIG_HOME", "/.config");
    case TKnownFolder::kfCache: return OrHome("XDG_CACHE_HOME", "/.cache");
    case TKnownFolder::kfRuntime: {
      std::string r = EnvPath("XDG_RUNTIME_DIR");
      return r.empty() ? TempFolder() : r;
    }
    case TKnownFolder::kfTemp: return TempFolder();
  }
  return TempFolder();
}

std::string ProgramFilePath() {
  std::vector<char> buf(4096);
  for (;;) {
    ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) return {};
    if (static_cast<size_t>(n) < buf.size()) return std::string(buf.data(), static_cast<size_t>(n));
    buf.resize(buf.size() * 2);
  }
}

std::string SystemUserName() {
  long n = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buf(n > 0 ? static_cast<size_t>(n) : 16384);
  passwd pw{}, *res = nullptr;
  if (getpwuid_r(geteuid(), &pw, buf.data(), buf.size(), &res) == 0 && res && res->pw_name)
    return res->pw_name;
  const char* u = std::getenv("USER");
  return u ? u : "";
}

std::string ComputerName() {
  char buf[256] = {};
  if (gethostname(buf, sizeof buf - 1) != 0) return {};
  std::string s = buf;
  if (s.size() > 15) s.resize(15);
  return s;
}

std::string LocaleNameFromPosix(const std::string& posixName) {
  std::string s = posixName;
  size_t cut = s.find_first_of(".@");
  if (cut != std::string::npos) s.resize(cut);
  if (s.empty() || s == "C" || s == "POSIX") return {};
  for (char& c : s)
    if (c == '_') c = '-';
  return s;
}

std::vector<std::string> PreferredUILanguages() {
  std::vector<std::string> out;
  auto add = [&](const std::string& posix) {
    std::string name = LocaleNameFromPosix(posix);
    if (!name.empty()) out.push_back(name);
  };
  if (const char* l = std::getenv("LANGUAGE"); l && *l) {
    std::string all = l;
    size_t start = 0;
    while (start <= all.size()) {
      size_t end = all.find(':', start);
      if (end == std::string::npos) end = all.size();
      add(all.substr(start, end - start));
      start = end + 1;
    }
  }
  if (out.empty()) {
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
      const char* v = std::getenv(var);
      if (v && *v) {
        add(v);
        break;
      }
    }
  }
  return out;
}

}  // namespace velmoran
