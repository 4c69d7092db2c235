// The script class Zip: packing a folder, adding files and byte arrays to an existing
// archive (with a password the entries are encrypted), listing names, extracting one entry
// or a group, unpacking a whole archive, the zlib buffers, and the refusals: unsupported
// arguments, a missing archive, and entry names that would leave the target folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app_engine_fixture.h"
#include "client/documents/encrypted_zip_file.h"
#include "client/script_api/system/zip_js.h"
#include "script_class_rows.h"
#include "support/temp_env.h"

using namespace velmoran;

namespace {

using velmoran::testing::AppEngineTest;
using velmoran::testing::ReadFileText;
using velmoran::testing::TempDir;
using velmoran::testing::WriteFileText;

[[maybe_unused]] const bool kRegistered = velmoran::testing::AddAppEngineRegistration(
    [](Tv8Engine* engine) { velmoran::testing::RegisterScriptClassRows(*engine, {"Zip"}); });

class ZipClassTest : public AppEngineTest {
protected:
  // The statements' result, or "error: " and the message they raised; `dir` names the
  // temporary folder in them.
  std::string Run(const std::string& statements) {
    return Eval<std::string>("(() => { const dir = '" + fDir.path() + "'; try { " + statements +
                             " } catch (e) { return 'error: ' + e.message; } })()");
  }
  // An archive with entries of those names (each holding its own name), without password.
  void MakeArchive(const std::string& path, const std::vector<std::string>& names) {
    TEncryptedZipFile zip("");
    zip.Open(path, TEncryptedZipFile::TMode::kCreate);
    for (const std::string& name : names) zip.AddBytes(name, std::vector<uint8_t>(name.begin(), name.end()));
    zip.Close();
  }
  TempDir fDir;
};

// zipDir packs a folder; a Zip with a password adds a file and bytes to it (encrypted),
// lists every name, extracts one entry by its name in another letter case and a group by
// its prefix into a folder.
TEST_F(ZipClassTest, PackAddListAndExtract) {
  std::filesystem::create_directories(fDir / "src/sub");
  WriteFileText(fDir / "src/a.txt", "alpha");
  WriteFileText(fDir / "src/sub/b.txt", "beta");
  WriteFileText(fDir / "c.txt", "gamma");
  EXPECT_EQ(Run("Zip.zipDir(dir + '/src', dir + '/p.zip');"
                " const z = new Zip(dir + '/p.zip', 'pw');"
                " z.add('c.txt', dir + '/c.txt');"
                " z.add('bytes.bin', new Uint8Array([104, 105]));"
                " z.close();"
                " const names = new Zip(dir + '/p.zip', 'pw').fileNames.slice().sort().join();"
                " const r = new Zip(dir + '/p.zip', 'pw');"
                " r.extract('C.TXT', dir + '/out/one.txt');"
                " r.extract('sub/', dir + '/group');"
                " r.extract('bytes.bin', dir + '/out/bytes.bin');"
                " r.close();"
                " return names;"),
            "a.txt,bytes.bin,c.txt,sub/b.txt");
  EXPECT_EQ(ReadFileText(fDir / "out/one.txt"), "gamma");
  EXPECT_EQ(ReadFileText(fDir / "out/bytes.bin"), "hi");
  EXPECT_EQ(ReadFileText(fDir / "group/sub/b.txt"), "beta");
  EXPECT_FALSE(std::filesystem::exists(fDir / "group/a.txt"));
  // The entries added with the password need it.
  EXPECT_EQ(Run("new Zip(dir + '/p.zip').extract('c.txt', dir + '/plain.txt'); return 'read';"),
            "error: Archive requires password!");
  EXPECT_EQ(Run("new Zip(dir + '/p.zip', 'wrong').extract('c.txt', dir + '/plain.txt'); return 'read';"),
            "error: Invalid archive password!");
}

// The refusals of the members, each with its message.
TEST_F(ZipClassTest, Refusals) {
  MakeArchive(fDir / "r.zip", {"x.txt"});
  const struct {
    const char* statements;
    const char* answer;
  } cases[] = {
      {"new Zip(5); return 'made';",
       "error: new Zip( pathOrFile, [password] ) is called with unsupported `pathOrFile` parameter type!"},
      {"new Zip(dir + '/r.zip').add('y', 5); return 'added';",
       "error: Zip.add( fileName, pathDataOrFile ) is called with unsupported `pathDataOrFile` parameter type!"},
      {"new Zip(dir + '/r.zip').extract('x.txt'); return 'extracted';",
       "error: Zip.extract( fileName, targetPathOrFile ) is called with unsupported `targetPathOrFile` parameter "
       "type!"},
      {"new Zip(dir + '/r.zip').extract('none', 5); return 'nothing matched';", "nothing matched"},
      {"Zip.extractAll(dir + '/none.zip', dir + '/t'); return 'extracted';",
       "error: Cannot Zip.extractAll, specified zip file does not exist."},
      {"new Zip(dir + '/r.zip').deflate('text'); return 'deflated';",
       "error: File.deflate(buffer) buffer is of invalid type."},
      {"new Zip(dir + '/r.zip').inflate(7); return 'inflated';",
       "error: File.inflate(buffer) buffer is of invalid type."},
  };
  for (const auto& c : cases) EXPECT_EQ(Run(c.statements), c.answer) << c.statements;
  // Only zipDir makes a new archive: adding to a missing one fails and makes nothing.
  EXPECT_EQ(Run("new Zip(dir + '/missing.zip').add('a', dir + '/r.zip'); return 'added';").rfind("error: ", 0), 0u);
  EXPECT_FALSE(std::filesystem::exists(fDir / "missing.zip"));
}

// Entry names that leave the target folder are refused before anything is written, by a
// group extraction and by extractAll alike.
TEST_F(ZipClassTest, EntryNamesLeavingTheTargetAreRefused) {
  const char* names[] = {"../escaped.txt", "a/../../escaped.txt", "/tmp/absolute-zip-entry.txt"};
  int n = 0;
  for (const char* name : names) {
    const std::string zip = "bad" + std::to_string(n++) + ".zip";
    MakeArchive(fDir / zip, {"fine.txt", name});
    std::filesystem::create_directories(fDir / "target");
    EXPECT_EQ(Run("new Zip(dir + '/" + zip + "').extract('*', dir + '/target'); return 'extracted';").rfind("error: ", 0),
              0u)
        << name;
    EXPECT_EQ(Run("Zip.extractAll(dir + '/" + zip + "', dir + '/target'); return 'extracted';").rfind("error: ", 0), 0u)
        << name;
    EXPECT_FALSE(std::filesystem::exists(fDir / "escaped.txt")) << name;
    EXPECT_FALSE(std::filesystem::exists(fDir / "target/fine.txt")) << name;
  }
  EXPECT_FALSE(std::filesystem::exists("/tmp/absolute-zip-entry.txt"));
}

// extractAll unpacks one entry like many, and an archive without entries to nothing.
TEST_F(ZipClassTest, ExtractAllOfOneAndOfNoEntry) {
  MakeArchive(fDir / "one.zip", {"d/only.txt"});
  // libzip writes no file for an archive without entries: the end record alone.
  WriteFileText(fDir / "empty.zip", std::string("PK\x05\x06") + std::string(18, '\0'));
  EXPECT_EQ(Run("Zip.extractAll(dir + '/one.zip', dir + '/one'); Zip.extractAll(dir + '/empty.zip', dir + '/empty');"
                " return 'done';"),
            "done");
  EXPECT_EQ(ReadFileText(fDir / "one/d/only.txt"), "d/only.txt");
  EXPECT_FALSE(std::filesystem::exists(fDir / "empty"));
}

// deflate writes the zlib format (header 78 01) and inflate gives the input back; empty
// buffers stay empty.
TEST_F(ZipClassTest, DeflateAndInflate) {
  EXPECT_EQ(Run("const z = new Zip(dir + '/z.zip'); const input = new Uint8Array(1000).fill(65);"
                " const packed = z.deflate(input); const back = z.inflate(packed);"
                " return [packed[0], packed[1], packed.length < 100, back.length, back.every(b => b === 65),"
                " z.deflate(new Uint8Array(0)).length, z.inflate(new Uint8Array(0)).length].join();"),
            "120,1,true,1000,true,0,0");
}

}  // namespace

namespace {

// The "Async" twins do the work of their synchronous members and settle a promise.
TEST_F(ZipClassTest, AsyncTwinsSettleTheirPromises) {
  std::filesystem::create_directories(fDir / "src");
  WriteFileText(fDir / "src/a.txt", "alpha");
  WriteFileText(fDir / "b.txt", "beta");
  Eval<std::string>("globalThis.zipDone = ''; const dir = '" + fDir.path() +
                    "'; Zip.zipDirAsync(dir + '/src', dir + '/p.zip')"
                    ".then(() => { const z = new Zip(dir + '/p.zip'); return z.addAsync('b.txt', dir + '/b.txt')"
                    ".then(() => { z.close(); return new Zip(dir + '/p.zip').extractAsync('b.txt', dir + '/out.txt'); })"
                    ".then(() => z.deflateAsync(new Uint8Array([1, 2, 3]))).then((packed) => z.inflateAsync(packed)); })"
                    ".then((back) => { zipDone = 'done ' + Array.from(back).join(); },"
                    " (e) => { zipDone = 'error: ' + e.message; }); ''");
  ASSERT_TRUE(PumpUntil([&] { return !Eval<std::string>("zipDone").empty(); }));
  EXPECT_EQ(Eval<std::string>("zipDone"), "done 1,2,3");
  EXPECT_EQ(ReadFileText(fDir / "out.txt"), "beta");
}

}  // namespace
