// Path helpers. Inside the client "/" is the path delimiter; where a path comes with
// Windows delimiters ("\"), the helpers below accept them as well.
#pragma once

#include <string>
#include <string_view>

namespace velmoran {

struct TPathHelper {
  // Joins base and path: an empty base gives the path, an empty path the base; a rooted
  // path (leading "/" or "\") is returned as it is. Otherwise the delimiter is the last "\"
  // or "/" of the base ("/" when it has none), every "\" and "/" of the path becomes that
  // delimiter, and the result is the base, the delimiter (unless the base already ends
  // with "\", "/" or ":") and the path. A NUL character in either raises
  // EArgumentException "Invalid characters in path".
  // Not for outside data: use ConfinedPath (platform/confined_path.h) for that.
  static std::string SmartCombine(const std::string& base, const std::string& path);
  // Whether the path names a script file: it ends with ".js" or ".mjs", in any case.
  static bool IsScriptFile(std::string_view path);

  // The expanded (absolute, normalised) path. Linux has no extended-length form, so
  // nothing is prefixed.
  static std::string ToLongPath(const std::string& path);
};

// A text that begins (ASCII case ignored) with "file:", "http:", "https:", "ftp:" or
// "ftps:" converted from a URI to a file path ("file:///a/b%20c" -> "/a/b c"; a host other
// than "localhost" gives "//host/path"); unchanged when the conversion fails (a bad
// percent escape) and for any other text.
std::string SmartUrlToFilePath(const std::string& text);

// The file name as a "file:" URI: "file://" and the absolute path with every byte that is
// not an unreserved URI character or "/" percent-encoded.
std::string FileNameToUriWideStr(const std::string& fileName);

}  // namespace velmoran
