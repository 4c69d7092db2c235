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
#include <vector>

#include "platform/exception.h"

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

// The XDG_DOCUMENTS_DIR line of user-dirs.dirs: XDG_DOCUMENTS_DIR="$HOME/Documents".
std::string UserDirsDocuments() {
  std::ifstream in(KnownFolderPath(TKnownFolder::kfConfig) + "/user-dirs.dirs");
  std::string line;
  const std::string key = "XDG_DOCUMENTS_DIR=";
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

}  // namespace

void ForceFolder(const std::string& path, mode_t mode) {
  size_t pos = 0;
  while (pos != std::string::npos) {
    pos = path.find('/', pos + 1);
    std::string part = path.substr(0, pos);
    if (!part.empty() && mkdir(part.c_str(), mode) != 0 && errno != EEXIST)
      FolderError(part, std::string("cannot be created: ") + std::strerror(errno));
  }
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) FolderError(path, "is not a folder");
}

void ForcePrivateFolder(const std::string& folder) {
  std::string path = folder;
  while (path.size() > 1 && path.back() == '/') path.pop_back();  // "link/" would follow the link
  ForceFolder(path, 0700);
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ELOOP || errno == ENOTDIR) FolderError(path, "is a link, not a folder of the user's own");
    FolderError(path, std::string("cannot be opened: ") + std::strerror(errno));
  }
  struct stat st {};
  std::string problem;
  if (fstat(fd, &st) != 0) {
    problem = std::string("cannot be examined: ") + std::strerror(errno);
  } else if (st.st_uid != geteuid()) {
    problem = "belongs to another user (uid " + std::to_string(st.st_uid) + "), not to uid " +
              std::to_string(geteuid()) + "; remove it or set TMPDIR to a folder of your own";
  } else if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    // Others may have put things there.
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    problem = std::string("is open to other users (mode ") + mode + "); it must have mode 0700";
  } else if ((st.st_mode & 077) != 0 && fchmod(fd, 0700) != 0) {
    // Others could only look in (a folder of an earlier version): closed now.
    problem = std::string("cannot be closed to other users: ") + std::strerror(errno);
  }
  close(fd);
  if (!problem.empty()) FolderError(path, problem);
}

std::string HomeFolder() {
  std::string h = EnvPath("HOME");
  if (h.empty()) h = PasswdHome();
  if (h.empty()) h = "/";
  return h;
}

std::string KnownFolderPath(TKnownFolder folder) {
  switch (folder) {
    case TKnownFolder::kfDocuments: {
      std::string d = EnvPath("XDG_DOCUMENTS_DIR");
      if (d.empty()) d = UserDirsDocuments();
      return d.empty() ? HomeFolder() + "/Documents" : d;
    }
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
