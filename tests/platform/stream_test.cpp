/*
 * Checks memory, file and buffered file streams on their contents, positions, sizes and errors.
 * The memory stream is pinned down first with fixed strings, then serves as the model that the
 * buffered stream is compared with under random operations. The file tests work in a temporary
 * folder of their own and read results back by name, apart from the stream under test. Several of
 * them close a stream by ending its block before the file is opened again or read.
 */
#include "platform/stream.h"
#include "support/temp_env.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>

using namespace velmoran;

namespace {

using velmoran::testing::TempDir;
using velmoran::testing::WriteFileText;

std::string ReadWholeFile(const std::string& name) { return velmoran::testing::ReadFileText(name); }

}  // namespace

TEST(StreamTest, MemoryStreamReadWriteSeekAndTruncate) {
  TMemoryStream s;
  s.WriteBuffer("hello world");
  EXPECT_EQ(s.Size(), 11);
  EXPECT_EQ(s.Position(), 11);
  s.SetPosition(6);
  char buf[5];
  s.ReadBuffer(buf, 5);
  EXPECT_EQ(std::string(buf, 5), "world");
  // At the end, Read answers 0 bytes, while ReadBuffer raises because it must deliver the full
  // count.
  EXPECT_EQ(s.Read(buf, 5), 0);
  EXPECT_THROW(s.ReadBuffer(buf, 1), EReadError);

  // Writing beyond the end fills the gap with zeros.
  s.Seek(2, TSeekOrigin::End);
  s.WriteBuffer("!");
  // The position was 11 + 2 = 13, so bytes 11 and 12 are the gap and the size becomes 14. The
  // explicit length keeps the zeros, at which a plain literal would end.
  EXPECT_EQ(s.ToString(), std::string("hello world\0\0!", 14));

  // Truncation moves a position that lay beyond the new end.
  s.SetSize(5);
  EXPECT_EQ(s.Position(), 5);
  EXPECT_EQ(s.ToString(), "hello");
  EXPECT_THROW(s.Seek(-1, TSeekOrigin::Beginning), EStreamError);
}

TEST(StreamTest, MemoryStreamGrowthReadsAsZerosAfterTruncation) {
  // The block keeps its capacity when truncated: bytes that come back must be zeros, not
  // what stood there before.
  const struct {
    const char* label;
    void (*grow)(TMemoryStream&);
    std::string expected;
  } cases[] = {
      {"SetSize", [](TMemoryStream& s) { s.SetSize(6); }, std::string("ab\0\0\0\0", 6)},
      {"write after a gap", [](TMemoryStream& s) { s.SetPosition(4); s.WriteBuffer("x"); }, std::string("ab\0\0x", 5)},
      {"claim after a gap",
       [](TMemoryStream& s) {
         // Position 3 lies one past the end of "ab", so byte 2 is the gap to be zeroed; the caller
         // fills only bytes 3 and 4.
         s.SetPosition(3);
         std::memcpy(s.Claim(2), "yz", 2);
       },
       std::string("ab\0yz", 5)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TMemoryStream s;
    s.WriteBuffer("abcdefgh");
    // Leaves "ab" as the content with "cdefgh" possibly still behind it in the block. A growth
    // that did not clear would bring back "c" in byte 2.
    s.SetSize(2);
    c.grow(s);
    EXPECT_EQ(s.ToString(), c.expected);
  }
}

TEST(StreamTest, MemoryStreamClaimGivesRoomAtThePosition) {
  TMemoryStream s("0123456789");
  s.SetPosition(2);
  // Claim returns the address at the position and moves the position past the claimed bytes, here
  // from 2 to 5; the caller must fill them.
  std::memcpy(s.Claim(3), "abc", 3);  // inside: overwrites
  EXPECT_EQ(s.Position(), 5);
  EXPECT_EQ(s.ToString(), "01abc56789");
  s.SetPosition(8);
  // Bytes 8 and 9 are overwritten and two more are added, so the size goes from 10 to 12.
  std::memcpy(s.Claim(4), "WXYZ", 4);  // across the end: grows
  EXPECT_EQ(s.ToString(), "01abc567WXYZ");
  EXPECT_EQ(s.Position(), 12);
  // A claim of nothing at the end is valid and gives the address just past the last byte.
  EXPECT_EQ(s.Claim(0), s.Memory() + 12);
  EXPECT_THROW(s.Claim(-1), EStreamError);
}

TEST(StreamTest, FileStreamOpenErrorsNameTheFile) {
  TempDir dir;
  try {
    TFileStream f((dir / "missing.bin"), fmOpenRead);
    FAIL() << "no error";
  } catch (const EFOpenError& e) {
    // rfind with start 0 can match only at the beginning, so this tests the prefix; the reason
    // that follows is left open.
    EXPECT_EQ(e.Message().rfind("Cannot open file \"" + (dir / "missing.bin") + "\". ", 0), 0u)
        << e.Message();
  }
  EXPECT_THROW(TFileStream((dir / "no/such/dir.bin"), fmCreate), EFCreateError);
}

TEST(StreamTest, FileStreamCreateEmptiesAnExistingFile) {
  TempDir dir;
  const std::string name = (dir / "a.bin");
  {
    TFileStream f(name, fmCreate);
    f.WriteBuffer("a long first content");
  }
  {
    // The new content is shorter than the old, so anything left of the first would show after
    // "short".
    TFileStream f(name, fmCreate);
    f.WriteBuffer("short");
  }
  EXPECT_EQ(ReadWholeFile(name), "short");
  TFileStream f(name, fmOpenReadWrite);
  EXPECT_EQ(f.Size(), 5);
  f.SetSize(2);
  // Read while the stream is still open: SetSize reaches the file at once, not on closing.
  EXPECT_EQ(ReadWholeFile(name), "sh");
}

// A file named by outside data or created in the temporary folder: a link planted at the
// name (also one whose target does not exist yet) must not lead the open elsewhere.
TEST(StreamTest, ExclusiveAndNoFollowRefuseLinks) {
  TempDir dir;
  const std::string outside = dir / "outside.bin";
  const std::string existing = dir / "existing.bin";
  WriteFileText(existing, "old");
  // symlink does not need its target to exist. Creating through this link would make outside.bin,
  // which is checked for at the end.
  ASSERT_EQ(symlink(outside.c_str(), (dir / "dangling").c_str()), 0);
  ASSERT_EQ(symlink(existing.c_str(), (dir / "link").c_str()), 0);
  struct Case {
    std::string name;
    uint16_t mode;
    bool opens;
  } cases[] = {
      {dir / "dangling", fmCreate | fmExclusive, false},
      {dir / "dangling", fmCreate | fmNoFollow, false},
      {dir / "link", fmCreate | fmExclusive, false},
      {dir / "link", fmOpenRead | fmNoFollow, false},
      {dir / "link", fmOpenReadWrite | fmNoFollow, false},
      {existing, fmCreate | fmExclusive, false},
      {existing, fmOpenRead | fmNoFollow, true},
      {dir / "link", fmOpenRead, true},  // without the flag a link is followed as before
      {dir / "new.bin", fmCreate | fmExclusive, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + " mode " + std::to_string(c.mode));
    if (c.opens) {
      // The stream is a temporary, closed again before the next case runs.
      EXPECT_NO_THROW(TFileStream(c.name, c.mode));
    } else {
      EXPECT_THROW(TFileStream(c.name, c.mode), EFileStreamError);
    }
  }
  EXPECT_FALSE(std::filesystem::exists(outside));
  // The refused creates did not empty the file, neither through the link nor by its own name.
  EXPECT_EQ(ReadWholeFile(existing), "old");
  struct stat st {};
  ASSERT_EQ(stat((dir / "new.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);  // private whatever the umask lets through
}

// The buffered stream must behave exactly like a memory stream under any mix of reads,
// writes, seeks and truncations, whatever the buffer size.
TEST(StreamTest, BufferedFileStreamMatchesMemoryStream) {
  TempDir dir;
  for (int64_t bufferSize : {16, 64, 32768}) {
    SCOPED_TRACE(bufferSize);
    const std::string name = (dir / "buffered.bin");
    // A fixed seed for each buffer size makes a failing step repeat on the next run.
    std::mt19937 rng(1234 + static_cast<unsigned>(bufferSize));
    // Reads and writes take 1 to span bytes, with a buffer of 16 that is 1 to 48, so they fall
    // inside the buffer, across its edge and well beyond it.
    const uint64_t span = static_cast<uint64_t>(bufferSize) * 3;
    TMemoryStream model;
    {
      // The same name serves each buffer size; fmCreate empties what the round before left.
      TBufferedFileStream file(name, fmCreate, bufferSize);
      for (int step = 0; step < 2000; ++step) {
        // Of ten values, 0 to 3 write, 4 to 6 read, 7 and 8 seek and 9 truncates, so the content
        // tends to grow between cuts.
        const int op = static_cast<int>(rng() % 10);
        const int64_t size = model.Size();
        if (op < 4) {  // write
          std::string data(rng() % span + 1, '\0');
          for (auto& c : data) c = static_cast<char>('a' + rng() % 26);
          model.WriteBuffer(data);
          file.WriteBuffer(data);
        } else if (op < 7) {  // read
          const int64_t n = static_cast<int64_t>(rng() % span + 1);
          std::string a(static_cast<size_t>(n), '\0'), b(static_cast<size_t>(n), '\0');
          const int64_t ra = model.Read(a.data(), n);
          const int64_t rb = file.Read(b.data(), n);
          ASSERT_EQ(ra, rb) << "step " << step;
          // A read near the end may be short; only the bytes delivered are compared, after the
          // counts are known to agree.
          ASSERT_EQ(a.substr(0, static_cast<size_t>(ra)), b.substr(0, static_cast<size_t>(rb))) << "step " << step;
        } else if (op < 9) {  // seek, sometimes past the end
          // Gives 0 to size + 7. The added 8 allows seeks past the end, whose gap a later write
          // must fill with zeros, and keeps the divisor above zero for an empty stream.
          const int64_t to = static_cast<int64_t>(rng() % static_cast<uint64_t>(size + 8));
          model.SetPosition(to);
          file.SetPosition(to);
        } else {  // truncate
          // An empty stream is handled apart, as the remainder by zero is undefined. Otherwise the
          // new size is 0 to size - 1, so it always shrinks.
          const int64_t to = size > 0 ? static_cast<int64_t>(rng() % static_cast<uint64_t>(size)) : 0;
          model.SetSize(to);
          file.SetSize(to);
        }
        ASSERT_EQ(model.Position(), file.Position()) << "step " << step;
        // The file's size must count bytes still held in the buffer, as the model has them
        // already.
        ASSERT_EQ(model.Size(), file.Size()) << "step " << step;
      }
      file.FlushBuffer();
    }
    EXPECT_EQ(ReadWholeFile(name), model.ToString());
  }
}

TEST(StreamTest, CopyFromAndReadRest) {
  TMemoryStream src("0123456789");
  src.SetPosition(7);
  TMemoryStream dst;
  // The source stands at 7, yet all 10 bytes arrive and not just the last 3: a count of 0 starts
  // from the beginning.
  EXPECT_EQ(dst.CopyFrom(src, 0), 10);  // 0 copies the whole source
  EXPECT_EQ(dst.ToString(), "0123456789");
  src.SetPosition(4);
  // ReadRest, by contrast, starts at the position: from 4 it gives the last six bytes.
  EXPECT_EQ(src.ReadRest(), "456789");
}
