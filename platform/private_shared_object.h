// Whether a shared block or semaphore that another process made may be used: it must belong
// to the effective user and be closed to the group and to others. A host that leaves one
// open lets any local user write the commands this process serves.
//
// The check reads the descriptor that is then used (fstat), never the name a second time,
// so the object cannot be swapped between the check and its use.
//
// Threads: no shared state.
#pragma once

#include <sys/types.h>

#include <cerrno>
#include <optional>
#include <string>

#include "platform/named_shared_memory.h"

namespace velmoran {

// A shared object refused because of its owner or its mode; Code() is EPERM.
class ENamedObjectNotPrivate : public ENamedObjectError {
public:
  explicit ENamedObjectNotPrivate(std::string message) : ENamedObjectError(std::move(message), EPERM) {}
  const char* ClassName() const noexcept override { return "ENamedObjectNotPrivate"; }
};

// Raises ENamedObjectError when fstat fails, ENamedObjectNotPrivate (naming the object,
// `kind` and `name`, and why) when the object on `fd` is not the effective user's own or is
// open to anyone else. Leaves `fd` open either way.
void CheckPrivateSharedObject(int fd, const std::string& kind, const std::string& name);

// The user that owns the shared object the system keeps under the file name `systemName` in
// /dev/shm (a block's name; "sem." and the name for a semaphore), for telling whose an object
// is that cannot be opened; none when it cannot be told. Only looked at, never opened.
std::optional<uid_t> SharedObjectOwner(const std::string& systemName);

}  // namespace velmoran
