// The folder names of record cache folders. A data record's folder is made of names that
// come from the server (a class or relation label, a record caption or id); each is made
// safe for the file system and joined below its parent folder so that it can never leave it:
//   - the characters a file name cannot hold become "_" (AdjustForFileSystem);
//   - "/" and "\" both separate folder names, so "a/b" and "a\b" name the folder b inside
//     a, as a name with a path delimiter always did;
//   - an empty name, and the names "." and "..", become "_" (so "../../etc" gives
//     "_/_/etc", and an empty text gives "_");
//   - the result goes through ConfinedPath, which also refuses a symbolic link inside the
//     parent that leads out of it.
#pragma once

#include <string>

namespace velmoran {

// The relative folder path a text stands for, components joined by "/".
std::string CacheFolderName(const std::string& text);

// The parent folder joined with the folder of the text, ending with "/". Raises
// EPathConfinement when a link below the parent would lead outside it.
std::string CacheSubFolder(const std::string& parent, const std::string& text);

}  // namespace velmoran
