// The text encoding of a script file object, by the name its options give: empty for UTF-8
// (no name, an unknown name, or a UTF-8 name), else the name the converter takes.
//
// A file's text is written encoded and read decoded without byte-order marks: "UTF-16",
// "UTF-32" and their aliases would make the converter write a mark first and take one away
// when reading, so they stand for the little-endian forms, which do neither.
#pragma once

#include <string>

namespace velmoran {

std::string FileTextEncoding(const std::string& name);

}  // namespace velmoran
