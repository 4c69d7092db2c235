/*
 * Checks how a script error becomes the text shown to the user: the message on one line, then its
 * source and stack frames with paths shortened to start below the cache root. Each test sets up a
 * scoped cache root first, because the expected paths depend on it. The stack frames and the error
 * record are built by hand as engine records, so no script has to run. The cases also cover which
 * scripts count as internal and are left out of the text.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "client/binding/engine/bootstrap_loader.h"
#include "common/services/environment.h"
#include "programs/velmoran_command/error_format.h"
#include "support/scoped_cache_root.h"

namespace velmoran {
namespace {

// The record is zeroed first, so fields not set here are zero or null. The text parameters are
// non-const pointers, which is why callers pass data() of named strings that outlive the frames.
v8bridge::Tv8StackFrameInfo Frame(char16_t* url, int32_t line, int32_t column, char16_t* sourceLine) {
  v8bridge::Tv8StackFrameInfo f;
  std::memset(&f, 0, sizeof f);
  VELMORAN_V8_RECORD_SET(&f, _source_url, url);
  VELMORAN_V8_RECORD_SET(&f, _line, line);
  VELMORAN_V8_RECORD_SET(&f, _column, column);
  VELMORAN_V8_RECORD_SET(&f, _source_line, sourceLine);
  return f;
}

// Widens each byte to one UTF-16 unit, which is right for ASCII only; a multi-byte UTF-8 character
// would come out as several wrong units.
std::u16string U16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

TEST(ErrorFormat, CorrectModulePath) {
  testing::ScopedCacheRoot root;
  const std::string r = root.Root();
  struct Case {
    std::string path, expected;
  } cases[] = {
      {r + "apps/Demo/Hello/index.mjs", "apps/Demo/Hello/index.mjs"},
      {"file://" + r + "apps/Demo/a%20b.mjs", "apps/Demo/a b.mjs"},
      {"/elsewhere/x.mjs", "/elsewhere/x.mjs"},
      {"file:///elsewhere/x.mjs", "/elsewhere/x.mjs"},
      {r + "a.mjs;" + r + "b.mjs", "a.mjs;b.mjs"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(CorrectModulePath(c.path), c.expected) << c.path;
}

TEST(ErrorFormat, Goldens) {
  testing::ScopedCacheRoot root;
  const std::string r = root.Root();
  std::u16string url1 = U16(r + "apps/Demo/Hello/index.mjs"), line1 = u"  throw new Error('x');";
  std::u16string url2 = U16("file://" + r + "apps/System/Launcher/index.mjs"), line2 = u"await app.run();";
  std::vector<v8bridge::Tv8StackFrameInfo> frames{Frame(url1.data(), 3, 9, line1.data()),
                                                   Frame(url2.data(), 12, 5, line2.data())};
  struct Case {
    const char* what;
    std::string error, source;
    int32_t line, column;
    bool withFrames;
    std::string expected;
  } cases[] = {
      {"line breaks fold to blanks", "a\r\nb\nc\rd", "", -1, -1, false, "a b c\rd"},
      {"source and position", "Error: x", r + "apps/Demo/Hello/index.mjs", 3, 9, false,
       "Error: x\r\n\t>apps/Demo/Hello/index.mjs(3:9)"},
      {"position without source", "Error: x", "", 0, 4, false, "Error: x(0:4)"},
      {"no position when either is -1", "Error: x", "/m.mjs", 3, -1, false, "Error: x\r\n\t>/m.mjs"},
      {"frames", "Error: x", "", -1, -1, true,
       "Error: x\r\n\t>apps/Demo/Hello/index.mjs(3:9):   throw new Error('x');"
       "\r\n\t>apps/System/Launcher/index.mjs(12:5): await app.run();"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatErrorMessage(c.error, c.source, c.line, c.column, c.withFrames ? frames.data() : nullptr,
                                 c.withFrames ? 2 : 0),
              c.expected)
        << c.what;
  }
  // A frame count of 0 ignores the frames given.
  EXPECT_EQ(FormatErrorMessage("e", "", -1, -1, frames.data(), 0), "e");
}

// The engine's and the client's own scripts (Node.js's internal modules, unnamed scripts, the
// module loader) are left out: the text names the application's code only.
TEST(ErrorFormat, TheEnginesOwnFramesAndSourceAreLeftOut) {
  testing::ScopedCacheRoot root;
  const std::string r = root.Root();
  std::u16string app = U16(r + "apps/System/Launcher/index.mjs"), appLine = u"const module = await import(x);";
  std::u16string loader = u"evalmachine.<anonymous>", loaderLine = u"return load(specifier);";
  std::u16string internal = u"node:internal/modules/esm/loader", internalLine = u"throw error;";
  // The application's frame comes last, so the internal ones must be skipped individually;
  // stopping at the first of them would lose 8:26.
  std::vector<v8bridge::Tv8StackFrameInfo> frames{Frame(internal.data(), 40, 3, internalLine.data()),
                                                   Frame(loader.data(), 7, 12, loaderLine.data()),
                                                   Frame(app.data(), 8, 26, appLine.data())};
  const std::string expected = "Error: Cannot import Demo.Missing."
                               "\r\n\t>apps/System/Launcher/index.mjs(8:26): const module = await import(x);";
  // The internal source is dropped together with its position, so 7:12 appears nowhere in the
  // text.
  EXPECT_EQ(FormatErrorMessage("Error: Cannot import Demo.Missing.", "evalmachine.<anonymous>", 7, 12, frames.data(),
                               3),
            expected);
  EXPECT_EQ(FormatErrorMessage("Error: Cannot import Demo.Missing.", "node:internal/modules/esm/loader", 40, 3,
                               frames.data(), 3),
            expected);
  // The loader's script name is derived from the apps folder, yet it counts as internal while
  // "apps/a.mjs" does not, so the folder alone can't decide.
  const std::string loaderScript = BootstrapScriptName(Environment().AppsRootDir());
  struct Case {
    std::string source;
    bool internal;
  } cases[] = {{"node:internal/x", true},   {"node:fs", true},        {"evalmachine.<anonymous>", true},
               {loaderScript, true},        {"file://" + loaderScript, true}, {r + "apps/a.mjs", false},
               {"file:///a.mjs", false},    {"", false}};
  for (const auto& c : cases) EXPECT_EQ(IsInternalScript(c.source), c.internal) << c.source;
}

// The overload taking a record follows the same rules: the line break folds to a blank and the
// position follows the shortened path. A null record gives an empty text.
TEST(ErrorFormat, ErrorRecord) {
  testing::ScopedCacheRoot root;
  std::u16string error = u"Error: boom\nsecond", url = U16(root.Root() + "apps/a.mjs");
  v8bridge::TErrorData data;
  std::memset(&data, 0, sizeof data);
  VELMORAN_V8_RECORD_SET(&data, _kind, int32_t{2});
  VELMORAN_V8_RECORD_SET(&data, _error, error.data());
  VELMORAN_V8_RECORD_SET(&data, _source_url, url.data());
  VELMORAN_V8_RECORD_SET(&data, _line, int32_t{7});
  VELMORAN_V8_RECORD_SET(&data, _column, int32_t{1});
  EXPECT_EQ(FormatErrorMessage(&data), "Error: boom second\r\n\t>apps/a.mjs(7:1)");
  EXPECT_EQ(FormatErrorMessage(nullptr), "");
}

}  // namespace
}  // namespace velmoran
