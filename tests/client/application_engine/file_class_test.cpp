// The script class __file: whole-file statics, instances at positions, lines, encodings,
// flags and share modes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app_engine_fixture.h"
#include "client/script_api/system/file_js.h"
#include "script_class_rows.h"
#include "support/temp_env.h"

using namespace velmoran;

namespace {

using velmoran::testing::AppEngineTest;
using velmoran::testing::ReadFileText;
using velmoran::testing::TempDir;
using velmoran::testing::WriteFileText;

[[maybe_unused]] const bool kRegistered = velmoran::testing::AddAppEngineRegistration(
    [](Tv8Engine* engine) { velmoran::testing::RegisterScriptClassRows(*engine, {"__file"}); });

class FileClassTest : public AppEngineTest {
protected:
  // The statements' result, or "error: " and the message they raised; `dir` names the
  // temporary folder in them.
  std::string Run(const std::string& statements) {
    return Eval<std::string>("(() => { const dir = '" + fDir.path() + "'; try { " + statements +
                             " } catch (e) { return 'error: ' + e.message; } })()");
  }
  // GoogleTest makes a new fixture object for each test, so each gets a folder of its own and file
  // names can repeat between tests.
  TempDir fDir;
};

// A static write without options replaces the file with UTF-8 text (no byte-order mark) and
// makes its folder; the statics read it back.
TEST_F(FileClassTest, WholeFileStatics) {
  const std::string path = fDir / "new/sub/f.txt";
  // Thirty characters, so that the length and size of 5 read back after writing 'short' show that
  // the old content was cut off and not just overwritten at the start.
  WriteFileText(fDir / "old.txt", "something longer than the text");
  // size answers -1 for a missing file instead of raising, and exists is true for a folder as
  // well.
  EXPECT_EQ(Run("__file.write(dir + '/new/sub/f.txt', 'gr\u00fc\u00df'); __file.write(dir + '/old.txt', 'short');"
                " return __file.readText(dir + '/new/sub/f.txt') + '|' + __file.read(dir + '/old.txt').length + '|' +"
                " __file.size(dir + '/old.txt') + '|' + __file.size(dir + '/none') + '|' + __file.exists(dir + '/new');"),
            "gr\u00fc\u00df|5|5|-1|true");
  EXPECT_EQ(ReadFileText(path), "gr\xC3\xBC\xC3\x9F");
  // rename takes a bare name and keeps the file in its folder, while move takes a whole path. The
  // text passes from old.txt through copy.txt and renamed.txt and ends in moved.txt.
  EXPECT_EQ(Run("__file.copy(dir + '/old.txt', dir + '/copy.txt'); __file.rename(dir + '/copy.txt', 'renamed.txt');"
                " __file.move(dir + '/renamed.txt', dir + '/moved.txt'); __file.delete(dir + '/old.txt');"
                " return [__file.exists(dir + '/old.txt'), __file.exists(dir + '/renamed.txt'),"
                " __file.readText(dir + '/moved.txt')].join();"),
            "false,false,short");
  // copy refuses a target that exists, here the f.txt written above. rfind with position 0 looks
  // only at the start, so the rest of the message is left open.
  EXPECT_EQ(Run("__file.copy(dir + '/moved.txt', dir + '/new/sub/f.txt'); return 'copied';").rfind("error: ", 0), 0u);
}

// Two readLine calls give consecutive lines (LF, CR LF or CR), the file standing right after
// each; a byte-order mark at the start is skipped; a position moves first.
TEST_F(FileClassTest, ReadLineLeavesTheFileAfterTheLine) {
  std::string text = "\xEF\xBB\xBFone\r\ntwo\nthree\rfour";
  // The script reports the long line as x5000 to keep the result readable. There are six lines and
  // seven reads: the last read, at the end of the file, must give an empty text, since undefined
  // would raise at l.length.
  text += "\n" + std::string(5000, 'x') + "\nlast";
  WriteFileText(fDir / "lines.txt", text);
  EXPECT_EQ(Run("const f = new __file(undefined, dir + '/lines.txt'); const lines = [];"
                " for (let i = 0; i < 7; i++) { const l = f.readLine(); lines.push(l.length > 100 ? 'x' + l.length : l); }"
                " f.close(); return lines.join('|');"),
            "one|two|three|four|x5000|last|");
  // Positions count bytes from the start of the file, the mark included: 3 for the mark and 5 for
  // "one\r\n" make 8, the start of "two".
  EXPECT_EQ(Run("const f = new __file(undefined, dir + '/lines.txt'); try { return f.readLine(8) + '|' + f.readLine(); }"
                " finally { f.close(); }"),
            "two|three");
}

// Reads at a position or of a length past the end read to the end; writes at a position.
TEST_F(FileClassTest, ReadsAndWritesAtPositions) {
  WriteFileText(fDir / "f.txt", "0123456789");
  // From 0123456789, 'ab' at 2 gives 01ab456789; 'xyz' at 5 with length 2 writes only xy, giving
  // 01ab4xy789; writeLine at 12 leaves bytes 10 and 11 as zeros and adds L, CR and LF, so the size
  // is 15. After close the size reads as -1 and the path as empty.
  EXPECT_EQ(Run("const f = new __file(undefined, dir + '/f.txt', {flags: 'rw'});"
                " const a = f.readText(4); const b = f.readText(8, 100); const c = f.readText(50);"
                " f.write('ab', 2); f.write('xyz', 5, 2); f.writeLine('L', 12);"
                " const s = f.size; f.close();"
                " return [a, b, c, s, f.size, f.path === ''].join('|');"),
            "456789|89||15|-1|true");
  // The length must be given, because the text holds zero bytes and a plain literal would end at
  // the first one.
  EXPECT_EQ(ReadFileText(fDir / "f.txt"), std::string("01ab4xy789\0\0L\r\n", 15));
  EXPECT_EQ(Run("const f = new __file(undefined, dir + '/f.txt'); try { return f.name + '|' + f.read(0, 3).join(); }"
                " finally { f.close(); }"),
            "f.txt|48,49,97");
  EXPECT_EQ(Run("const f = new __file(undefined, dir + '/f.txt', {flags: 'rw'}); try { f.write({}); return 'written'; }"
                " finally { f.close(); }"),
            "error: File.write(data, pos, length) data is of invalid type.");
  // A write without a position goes on where the last one ended: 65 and 66 take bytes 0 and 1, 67
  // takes byte 2, and the b of 01ab stays at byte 3.
  EXPECT_EQ(Run("const f = new __file(undefined, dir + '/f.txt', {flags: 'rw'}); f.write([65, 66]);"
                " f.write(new Uint8Array([67])); f.close(); return __file.readText(dir + '/f.txt').substring(0, 4);"),
            "ABCb");
}

TEST_F(FileClassTest, FlagsAndShareModes) {
  WriteFileText(fDir / "f.txt", "kept");
  // The rows share one f.txt and run in order; the append row comes last because it leaves
  // "kept+", which would turn "keptkept" into "kept+kept+". Options that name only flags open the
  // file without sharing, while no options at all let a second reader in. The finally closes the
  // unshared handle, or the rows after it could not open the file. Without data to write, w does
  // not make a missing file.
  const struct {
    const char* name;
    std::string statements;
    std::string result;
  } cases[] = {
      {"rw keeps the content", "new __file(undefined, dir + '/f.txt', {flags: 'rw'}).close(); return __file.readText(dir + '/f.txt');",
       "kept"},
      {"wx on an existing file", "new __file(undefined, dir + '/f.txt', {flags: 'wx'}); return 'opened';",
       "error: File " + fDir / "f.txt" + " already exists and cannot be opened with flags wx"},
      {"w on a missing file", "new __file(undefined, dir + '/none.txt', {flags: 'w'}); return 'opened';",
       "error: Cannot open file \"" + fDir / "none.txt" + "\"."},
      {"only flags: no sharing",
       "const a = new __file(undefined, dir + '/f.txt', {flags: 'r'});"
       " try { new __file(undefined, dir + '/f.txt'); return 'opened'; } finally { a.close(); }",
       "error: Cannot open file \"" + fDir / "f.txt" + "\". The file is being used by another process."},
      {"default options share reading",
       "const a = new __file(undefined, dir + '/f.txt'); const b = new __file(undefined, dir + '/f.txt');"
       " const text = a.readText() + b.readText(); a.close(); b.close(); return text;",
       "keptkept"},
      {"shareAll and shareRead", "new __file(undefined, dir + '/f.txt', {shareAll: true, shareRead: true}); return 'opened';",
       "error: Invalid file share mode 0x60"},
      {"append", "const f = new __file('+', dir + '/f.txt', {flags: 'a'}); f.close(); return __file.readText(dir + '/f.txt');",
       "kept+"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string result = Run(c.statements);
    // Only the start is compared, so a message may go on after the expected part; a failure prints
    // the whole result.
    EXPECT_EQ(result.substr(0, c.result.size()), c.result) << result;
  }
}

// The "Async" twins give promises of what their members give; a failed open rejects.
TEST_F(FileClassTest, AsyncTwins) {
  WriteFileText(fDir / "f.txt", "0123456789");
  // The async function only starts here, and Run returns '' before it is done. It stores its
  // result, or the error through catch, in a global, so the wait below ends in both cases.
  Run("globalThis.asyncResult = undefined; const f = new __file(undefined, dir + '/f.txt', {flags: 'rw'});"
      " (async () => { await f.writeAsync('ab', 2); const text = await f.readTextAsync(1);"
      " const bytes = await f.readAsync(8, 1); f.close(); await __file.copyAsync(dir + '/f.txt', dir + '/g.txt');"
      " await __file.moveAsync(dir + '/g.txt', dir + '/h.txt'); await __file.deleteAsync(dir + '/f.txt');"
      " await __file.writeAsync(dir + '/s/s.txt', 'static'); await __file.writeAsync(dir + '/s/s.txt', '+', {flags: 'a'});"
      " const s = await __file.readTextAsync(dir + '/s/s.txt'); const sb = await __file.readAsync(dir + '/s/s.txt');"
      " const missing = await __file.readAsync(dir + '/none.txt').then(() => 'read', (e) => e.message);"
      " globalThis.asyncResult = [text, bytes.join(), __file.exists(dir + '/f.txt'), s, sb.length,"
      " missing.startsWith('Cannot open file')].join('|'); })()"
      ".catch((e) => { globalThis.asyncResult = 'error: ' + e.message; }); return '';");
  ASSERT_TRUE(PumpUntil([&] { return Eval<std::string>("String(globalThis.asyncResult)") != "undefined"; }));
  // 'ab' at 2 makes 01ab456789, which read from 1 gives 1ab456789; byte 8 is the character 8, code
  // 56. "static" and the appended + are 7 bytes, and the open of the missing file rejects with the
  // expected start of the message.
  EXPECT_EQ(Eval<std::string>("globalThis.asyncResult"), "1ab456789|56|false|static+|7|true");
  EXPECT_EQ(ReadFileText(fDir / "h.txt"), "01ab456789");
}

// An empty text is data: it makes the file, or empties an existing one, as any data does;
// null and undefined are no data and open without making the file; data to append ("a")
// goes after what the file holds.
TEST_F(FileClassTest, EmptyTextIsData) {
  const struct {
    const char* name;
    bool exists;             // "f.txt" holds "kept" before the statements
    std::string statements;  // may await; `p` names "f.txt"
    std::string result;      // the statements' result, or the start of the error
    const char* content;     // what "f.txt" holds after them; null: no file
  } cases[] = {
      {"write with w empties", true, "__file.write(p, '', {flags: 'w'}); return 'ok';", "ok", ""},
      {"write with w makes a missing file", false, "__file.write(p, '', {flags: 'w'}); return 'ok';", "ok", ""},
      {"write with {} as options", true, "__file.write(p, '', {}); return 'ok';", "ok", ""},
      {"write with {} makes a missing file", false, "__file.write(p, '', {}); return 'ok';", "ok", ""},
      {"constructor", true, "new __file('', p, {flags: 'w'}).close(); return 'ok';", "ok", ""},
      {"constructor without options", false, "new __file('', p).close(); return 'ok';", "ok", ""},
      {"writeAsync with w empties", true, "await __file.writeAsync(p, '', {flags: 'w'}); return 'ok';", "ok", ""},
      {"writeAsync makes a missing file", false, "await __file.writeAsync(p, '', {flags: 'w'}); return 'ok';", "ok",
       ""},
      {"null keeps the content", true, "__file.write(p, null, {flags: 'w'}); return 'ok';", "ok", "kept"},
      {"undefined keeps the content", true, "__file.write(p, undefined, {flags: 'w'}); return 'ok';", "ok", "kept"},
      {"null on a missing file", false, "__file.write(p, null, {flags: 'w'}); return 'ok';",
       "error: Cannot open file \"" + fDir / "f.txt" + "\"", nullptr},
      {"undefined to the constructor", false, "new __file(undefined, p, {flags: 'w'}); return 'ok';",
       "error: Cannot open file \"" + fDir / "f.txt" + "\"", nullptr},
      {"writeAsync of undefined", false,
       "return await __file.writeAsync(p, undefined, {flags: 'w'}).then(() => 'ok', (e) => 'error: ' + e.message);",
       "error: Cannot open file \"" + fDir / "f.txt" + "\"", nullptr},
      {"append keeps the content", true, "__file.write(p, '', {flags: 'a'}); return 'ok';", "ok", "kept"},
      {"append makes a missing file", false, "__file.write(p, '', {flags: 'a'}); return 'ok';", "ok", ""},
  };
  const std::string path = fDir / "f.txt";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row starts from a known state, whatever the row before left: remove does nothing when
    // the file is missing, and only rows with exists set write it again.
    std::filesystem::remove(path);
    if (c.exists) WriteFileText(path, "kept");
    // Resetting the global first keeps the wait from ending on the previous row's result. The
    // statements run in an async function, so rows with and without await take the same path, and
    // both outcomes set the global.
    Run("globalThis.asyncResult = undefined; (async () => { const p = '" + path + "'; " + c.statements +
        " })().then((r) => { globalThis.asyncResult = r; }, (e) => { globalThis.asyncResult = 'error: ' + e.message; });"
        " return '';");
    ASSERT_TRUE(PumpUntil([&] { return Eval<std::string>("String(globalThis.asyncResult)") != "undefined"; }));
    const std::string result = Eval<std::string>("globalThis.asyncResult");
    EXPECT_EQ(result.substr(0, c.result.size()), c.result) << result;
    // A null content demands that the failed open left no file behind, while "" demands a file
    // that is there and empty.
    EXPECT_EQ(std::filesystem::exists(path), c.content != nullptr);
    if (c.content) EXPECT_EQ(ReadFileText(path), c.content);
  }
}

// The encoding of the options governs the text members; an unknown name means UTF-8.
TEST_F(FileClassTest, Encodings) {
  const std::string zlutoucky = "\u017elu\u0165ou\u010dk\u00fd";
  EXPECT_EQ(Run("__file.write(dir + '/cp.txt', '" + zlutoucky + "', {flags: 'w', overwrite: true, encoding: 'windows-1250'});"
                " return __file.readText(dir + '/cp.txt', {encoding: 'windows-1250'});"),
            zlutoucky);
  // Nine characters as nine bytes. Reading the text back would also succeed if write and read both
  // ignored the encoding; these bytes rule that out.
  EXPECT_EQ(ReadFileText(fDir / "cp.txt"), "\x9Elu\x9Dou\xE8k\xFD");
  EXPECT_EQ(Run("__file.write(dir + '/u.txt', '" + zlutoucky + "', {flags: 'w', overwrite: true, encoding: 'klingon'});"
                " return __file.readText(dir + '/u.txt', {encoding: 'klingon'});"),
            zlutoucky);
  // The four accented letters take two bytes each, 13 bytes in all, which shows that the unknown
  // name fell back to UTF-8.
  EXPECT_EQ(ReadFileText(fDir / "u.txt"), "\xC5\xBElu\xC5\xA5ou\xC4\x8Dk\xC3\xBD");
}

// Texts are written encoded and read decoded as they are: no byte-order mark is added, and
// one at the start of the file is read as the character U+FEFF.
TEST_F(FileClassTest, TextsCarryNoByteOrderMark) {
  // utf-16, in either case, and unicode put the low byte first, as does utf-32. The lengths are
  // given because of the zero bytes.
  const struct {
    const char* encoding;
    std::string bytes;
  } written[] = {
      {"utf-16", std::string("A\0\xE9\0", 4)},
      {"UTF-16", std::string("A\0\xE9\0", 4)},
      {"unicode", std::string("A\0\xE9\0", 4)},
      {"utf-32", std::string("A\0\0\0\xE9\0\0\0", 8)},
      {"utf-16be", std::string("\0A\0\xE9", 4)},
      {"utf-8", "A\xC3\xA9"},
  };
  for (const auto& c : written) {
    SCOPED_TRACE(c.encoding);
    const std::string encoding = std::string("encoding: '") + c.encoding + "'";
    // The rows rewrite one t.txt, so the four bytes expected after the eight of utf-32 also show
    // that the longer old content is gone.
    EXPECT_EQ(Run("__file.write(dir + '/t.txt', 'A\u00e9', {flags: 'w', overwrite: true, " + encoding +
                  "}); return __file.readText(dir + '/t.txt', {" + encoding + "});"),
              "A\u00e9");
    EXPECT_EQ(ReadFileText(fDir / "t.txt"), c.bytes);
  }
  // In the utf-16 and utf-8 rows the literal has to be split before A: A is a hexadecimal digit,
  // and written together the \x escape before it would take it in.
  const struct {
    const char* encoding;
    std::string bytes;
  } marked[] = {
      {"utf-16", std::string("\xFF\xFE" "A\0", 4)},
      {"utf-32", std::string("\xFF\xFE\0\0" "A\0\0\0", 8)},
      {"utf-8", "\xEF\xBB\xBF" "A"},
  };
  for (const auto& c : marked) {
    SCOPED_TRACE(c.encoding);
    WriteFileText(fDir / "m.txt", c.bytes);
    const std::string options = std::string("{encoding: '") + c.encoding + "'}";
    // The mark counts as a character here, so the single letter A gives length 2, whereas readLine
    // skips the mark; t === u shows that the static and the instance read alike.
    EXPECT_EQ(Run("const t = __file.readText(dir + '/m.txt', " + options + "); const f = new __file(undefined, dir +"
                  " '/m.txt', " + options + "); const u = f.readText(); f.close();"
                  " return [t.length, t.charCodeAt(0).toString(16), t === u].join();"),
              "2,feff,true");
  }
}

}  // namespace
