#include "platform/shell_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

namespace velmoran {

namespace {

int32_t CodeOfErrno(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
      return kShellFileNotFound;
    case EACCES:
    case EPERM:
      return kShellAccessDenied;
    default:
      return kShellNoAssociation;
  }
}

// Ends as the child ends, so that no finished child stays a zombie.
void ReapLater(pid_t pid) {
  try {
    std::thread([pid] {
      int status = 0;
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error&) {
    // No thread to spare: the child is reaped when the process ends.
  }
}

// posix_spawnp with argv = program, args...; the standard streams of the child are
// /dev/null. 0 with the child started, else the errno of the failure.
int Spawn(const std::string& program, const std::vector<std::string>& args, int* child = nullptr) {
  if (program.empty()) return ENOENT;
  std::vector<char*> argv;
  argv.reserve(args.size() + 2);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  if (int error = posix_spawn_file_actions_init(&actions)) return error;
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // The child starts a process group of its own: a Ctrl-C meant for this program does not
  // end what it started.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  pid_t pid = 0;
  const int error = posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (error == 0) {
    if (child)
      *child = pid;
    else
      ReapLater(pid);
  }
  return error;
}

int32_t Answer(int error) {
  if (error == 0) return kShellStarted;
  errno = error;
  return CodeOfErrno(error);
}

}  // namespace

int32_t ShellSpawn(const std::string& program, const std::vector<std::string>& args, int* child) {
  return Answer(Spawn(program, args, child));
}

int32_t ShellOpenDocument(const std::string& path) {
  const int error = Spawn("xdg-open", {path});
  if (error == ENOENT) {
    errno = error;
    return kShellNoAssociation;  // no desktop tool to open documents with
  }
  return Answer(error);
}

int32_t ShellExecute(const std::string& program, const std::vector<std::string>& args) {
  if (program.find('/') != std::string::npos) {
    struct stat info {};
    if (stat(program.c_str(), &info) != 0) return Answer(errno);
    const bool document = S_ISDIR(info.st_mode) || (S_ISREG(info.st_mode) && access(program.c_str(), X_OK) != 0);
    if (document) return ShellOpenDocument(program);
  }
  return ShellSpawn(program, args);
}

int32_t ShellPrint(const std::string& path, const std::vector<std::string>& options) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return Answer(errno);
  std::vector<std::string> args(options);
  args.push_back("--");
  args.push_back(path);
  const int error = Spawn("lp", args);
  if (error == ENOENT) {
    errno = error;
    return kShellNoAssociation;
  }
  return Answer(error);
}

std::string SystemErrorMessage(int code) {
  char buffer[256] = {};
  // The GNU strerror_r answers a text that may not be the buffer.
  const char* text = strerror_r(code, buffer, sizeof buffer);
  return text ? std::string(text) : std::string();
}

}  // namespace velmoran
