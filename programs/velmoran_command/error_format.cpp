/*
 * Builds the report of a script error by appending to one string: the flattened message, the place
 * of the error, then the stack frames. IsInternalScript filters both the source and the frames,
 * and CorrectModulePath shortens the paths that pass. The overload for an error record only
 * unpacks its fields and hands them to the longer one.
 */
#include "programs/velmoran_command/error_format.h"

#include "client/binding/engine/bootstrap_loader.h"
#include "client/binding/engine/script_error.h"
#include "common/base/string_helpers.h"
#include "common/services/environment.h"
#include "common/services/path_helper.h"

namespace velmoran {

namespace {

constexpr const char* kLineStart = "\r\n\t>";

}  // namespace

bool IsInternalScript(const std::string& source) {
  if (source.starts_with("node:") || source.starts_with("evalmachine.")) return true;
  const std::string& appsRoot = Environment().AppsRootDir();
  if (appsRoot.empty()) return false;
  const std::string loader = BootstrapScriptName(appsRoot);
  // The loader's name is compared with the source as given and as a file path, so a file URL
  // matches too.
  return source == loader || SmartUrlToFilePath(source) == loader;
}

std::string CorrectModulePath(const std::string& path) {
  // A file URL is made a path first: the cache root, itself a path beginning with "/",
  // would otherwise be cut out of the URL and leave "file://" before the rest.
  return StringReplaceAll(SmartUrlToFilePath(path), Environment().CacheRootDir(), "");
}

std::string FormatErrorMessage(const std::string& error, const std::string& source, int32_t line, int32_t column,
                               const v8bridge::Tv8StackFrameInfo* frames, int32_t frameCount) {
  // CR LF goes first: replacing lone LFs first would leave the CR of each pair behind in the
  // message.
  std::string result = StringReplaceAll(StringReplaceAll(error, "\r\n", " "), "\n", " ");
  const bool ownSource = !IsInternalScript(source);
  if (ownSource && !source.empty()) result += kLineStart + CorrectModulePath(source);
  if (ownSource && line != -1 && column != -1)
    result += "(" + std::to_string(line) + ":" + std::to_string(column) + ")";
  if (frames && frameCount > 0) {
    try {
      for (int32_t i = 0; i < frameCount; ++i) {
        const v8bridge::Tv8StackFrameInfo& f = frames[i];
        const std::string url = ScriptText(VELMORAN_V8_RECORD_GET(&f, _source_url));
        if (IsInternalScript(url)) continue;
        std::string entry = kLineStart;
        entry += CorrectModulePath(url);
        entry += "(" + std::to_string(VELMORAN_V8_RECORD_GET(&f, _line)) + ":" +
                 std::to_string(VELMORAN_V8_RECORD_GET(&f, _column)) + "): ";
        entry += ScriptText(VELMORAN_V8_RECORD_GET(&f, _source_line));
        // The entry is appended only once complete, so an exception while reading a frame leaves
        // no half-written line in the result.
        result += entry;
      }
    } catch (const std::exception&) {
      // The frames formatted so far stand.
    }
  }
  return result;
}

std::string FormatErrorMessage(const v8bridge::TErrorData* data) {
  if (!data) return {};
  return FormatErrorMessage(ScriptText(VELMORAN_V8_RECORD_GET(data, _error)),
                            ScriptText(VELMORAN_V8_RECORD_GET(data, _source_url)),
                            VELMORAN_V8_RECORD_GET(data, _line), VELMORAN_V8_RECORD_GET(data, _column),
                            VELMORAN_V8_RECORD_GET(data, _call_stack), VELMORAN_V8_RECORD_GET(data, _call_stack_size));
}

}  // namespace velmoran
