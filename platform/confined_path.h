// Paths built from outside data (server names, labels, ids, archive entry names, package
// files, module specifiers) go through ConfinedPath: the outside part must be relative and
// must not climb out with "..", and the joined result must stay inside its root folder, also
// after symbolic links inside the root are resolved: a link inside the root that leads out
// of it refuses the path whether its target exists or not, and a path that cannot be
// resolved (a loop of links, a component that cannot be examined) is refused as well.
//
// A file at a confined path is opened without following a final link (fmNoFollow, or
// fmCreate | fmExclusive for a new file, platform/stream.h): a link put there after the
// check then makes the open fail instead of reaching outside.
//
// Both "/" and "\" count as separators in the outside part, so a name written with Windows
// separators is confined the same way ("..\x" is refused just like "../x").
#pragma once

#include <string>
#include <string_view>

#include "platform/exception.h"

namespace velmoran {

// Raised when an outside path would leave its root (absolute path, "..", a link out of the
// root, a NUL character).
VELMORAN_EXCEPTION_CLASS(EPathConfinement, EArgumentException);

// The root joined with the relative outside path, written with "/" separators; empty
// components and "." are dropped. Raises EPathConfinement when the result would not lie
// inside the root, and when the outside path names nothing (empty, "." or "/"-only): a
// name from outside must never stand for the root folder itself, which a caller might
// then clear or remove.
std::string ConfinedPath(const std::string& root, std::string_view relative);

// Same check without raising: true and the joined path in `result`, or false.
bool TryConfinedPath(const std::string& root, std::string_view relative, std::string& result);

// True when `path` (with every symbolic link it meets resolved, dangling ones included)
// lies inside `root` or is the root itself, and no link inside the root leads out of it.
bool IsPathInside(const std::string& root, const std::string& path);

}  // namespace velmoran
