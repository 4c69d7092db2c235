// Share modes held with advisory locks: which second open a first one lets through, and
// that a refused create leaves the file as it was.
#include "platform/shared_file_stream.h"

#include <gtest/gtest.h>

#include "support/temp_env.h"

using namespace velmoran;
using velmoran::testing::ReadFileText;
using velmoran::testing::TempDir;
using velmoran::testing::WriteFileText;

TEST(SharedFileStream, SecondOpensByShareMode) {
  const struct {
    const char* name;
    uint16_t firstMode;
    TFileShare firstShare;
    uint16_t secondMode;
    TFileShare secondShare;
    bool secondOpens;
  } cases[] = {
      {"readers sharing reading", fmOpenRead, TFileShare::kRead, fmOpenRead, TFileShare::kRead, true},
      {"no sharing", fmOpenRead, TFileShare::kNone, fmOpenRead, TFileShare::kRead, false},
      {"writer after reader", fmOpenRead, TFileShare::kRead, fmOpenReadWrite, TFileShare::kRead, false},
      {"reader after writer", fmOpenReadWrite, TFileShare::kRead, fmOpenRead, TFileShare::kRead, false},
      {"sharing all", fmOpenReadWrite, TFileShare::kReadWrite, fmOpenReadWrite, TFileShare::kNone, true},
      {"create after reader", fmOpenRead, TFileShare::kRead, fmCreate, TFileShare::kRead, false},
  };
  TempDir dir;
  const std::string path = dir / "f.txt";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileText(path, "kept");
    TSharedFileStream first(path, c.firstMode, c.firstShare);
    if (c.secondOpens) {
      EXPECT_NO_THROW(TSharedFileStream(path, c.secondMode, c.secondShare));
    } else {
      try {
        TSharedFileStream second(path, c.secondMode, c.secondShare);
        ADD_FAILURE() << "the second open went through";
      } catch (const EFOpenError& e) {
        EXPECT_NE(std::string(e.what()).find("being used by another process"), std::string::npos) << e.what();
      }
    }
    EXPECT_EQ(ReadFileText(path), "kept");  // a refused create empties nothing
  }
  // A create that gets its lock empties the file.
  { TSharedFileStream created(path, fmCreate, TFileShare::kNone); }
  EXPECT_EQ(ReadFileText(path), "");
}
