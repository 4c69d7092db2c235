/*
 * Keeps the type declaration file at one fixed path under the cache root, where its text is read,
 * written anew or appended to. When writing or appending throws a std::exception, it is turned
 * into a text naming the path and the cause, so callers must look at the answer: an empty one
 * means success.
 */
#include "client/session/session_types_file.h"

#include <exception>
#include <fstream>
#include <iterator>

namespace velmoran {

std::string TypesFilePath(const std::string& cacheRootDir) { return cacheRootDir + "@types/velmoran/types.d.ts"; }

std::string ReadTypesFile(const std::string& cacheRootDir) {
  const std::string path = TypesFilePath(cacheRootDir);
  if (!IsRegularFile(path)) return "";
  // Binary, so that line ends come back as they are stored on every platform.
  std::ifstream in(path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return in.bad() ? std::string() : text;
}

std::string WriteTypesFile(const std::string& cacheRootDir, const std::string& text, int waitLimitMs) {
  const std::string path = TypesFilePath(cacheRootDir);
  try {
    TFileHelper::WriteAllTextEx(path, text, true, true, waitLimitMs);
    return "";
  } catch (const std::exception& e) {
    return "Cannot write the type declarations to " + path + ": " + e.what();
  }
}

std::string AppendToTypesFile(const std::string& cacheRootDir, const std::string& text, int waitLimitMs) {
  const std::string path = TypesFilePath(cacheRootDir);
  try {
    TFileHelper::AppendAllTextEx(path, text, true, true, waitLimitMs);
    return "";
  } catch (const std::exception& e) {
    return "Cannot append the type declarations to " + path + ": " + e.what();
  }
}

}  // namespace velmoran
