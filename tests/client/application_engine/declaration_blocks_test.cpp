// The block-by-block check of the declaration file against its fragments: over a small file
// of three blocks, each kind of fault names its block and nothing else.
#include "declaration_blocks.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_env.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using velmoran::testing::CompareDeclarationBlocks;
using velmoran::testing::DeclarationBlocks;
using velmoran::testing::TDeclarationBlock;
using velmoran::testing::WriteFileText;

// These texts use CR LF and end in an empty line, so joining them with + gives a well-formed file.
// A line quoted in an expected fault still carries its \r, because lines are cut at \n only.
const std::string kHead = "declare type Kind = string;\r\n\r\n";
const std::string kIntfA = "declare interface AIntf {\r\n  x?: number;\r\n}\r\n\r\n";
const std::string kClassA = "declare class A {\r\n  x: number;\r\n}\r\n\r\n";
const std::string kClassB = "declare class B extends A {\r\n}\r\n\r\n";
// Not among Blocks(), so its text belongs to no block wherever a case puts it; the second test
// stores it under a class name outside the registration order.
const std::string kClassC = "declare class C {\r\n}\r\n\r\n";

std::vector<TDeclarationBlock> Blocks() {
  return {{"the fixed head", kHead}, {"the interface of A", kIntfA}, {"the class A", kClassA}, {"the class B", kClassB}};
}

TEST(DeclarationBlocksTest, EachFaultNamesItsBlock) {
  const struct {
    const char* what;
    std::string file;
    std::vector<std::string> faults;  // each a part of its fault, in order
  } cases[] = {
      {"the blocks one after the other", kHead + kIntfA + kClassA + kClassB, {}},
      {"a member changed",
       kHead + kIntfA + "declare class A {\r\n  x: string;\r\n}\r\n\r\n" + kClassB,
       {"the class A differs from its fragment at line 2: expected \"  x: number;\\r\", found \"  x: string;\\r\""}},
      {"a class of no block", kHead + kIntfA + kClassA + kClassC + kClassB,
       {"text of no block before the class B: \"declare class C {\\r\""}},
      {"a block missing", kHead + kClassA + kClassB,
       {"the interface of A is missing: expected \"declare interface AIntf {\\r\" at \"declare class A {\\r\""}},
      {"the head changed", "declare type Kind = number;\r\n\r\n" + kIntfA + kClassA + kClassB,
       {"the fixed head differs from its fragment at line 1"}},
      {"text after the last block", kHead + kIntfA + kClassA + kClassB + kClassC,
       {"text of no block at the end: \"declare class C {\\r\""}},
      {"the blocks out of order", kHead + kIntfA + kClassB + kClassA,
       {"the class A is missing", "text of no block at the end: \"declare class A {\\r\""}},
      {"line ends changed", kHead + kIntfA + "declare class A {\n  x: number;\r\n}\r\n\r\n" + kClassB,
       {"the class A differs from its fragment at line 1: expected \"declare class A {\\r\", found \"declare class A {\""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> faults = CompareDeclarationBlocks(c.file, Blocks());
    // Must end the test on a mismatch, since the loop below indexes c.faults with the positions of
    // faults; a longer answer would read past its end.
    ASSERT_EQ(faults.size(), c.faults.size()) << ::testing::PrintToString(faults);
    for (size_t i = 0; i < faults.size(); ++i) EXPECT_THAT(faults[i], HasSubstr(c.faults[i]));
  }
}

TEST(DeclarationBlocksTest, FragmentsInFileOrderAndTheFragmentsThatDoNotFit) {
  velmoran::testing::TempDir dir;
  const std::filesystem::path root = dir.path();
  std::filesystem::create_directories(root / "interfaces");
  std::filesystem::create_directories(root / "classes");
  WriteFileText((root / "head.d.ts").string(), kHead);
  WriteFileText((root / "interfaces/A.d.ts").string(), kIntfA);
  WriteFileText((root / "classes/A.d.ts").string(), kClassA);
  WriteFileText((root / "classes/B.d.ts").string(), kClassB);
  WriteFileText((root / "classes/Gone.d.ts").string(), kClassC);
  std::vector<std::string> faults;
  // B and C stand in the chain order without an interface fragment, which is no fault, since a
  // class may declare nothing after its chain. C without a class fragment and Gone outside the
  // registration order are the two faults expected.
  const std::vector<TDeclarationBlock> blocks = DeclarationBlocks(root.string(), {"B", "A", "C"}, {"A", "B", "C"}, faults);
  std::vector<std::string> labels;
  for (const TDeclarationBlock& block : blocks) labels.push_back(block.label);
  EXPECT_THAT(labels, ElementsAre("the fixed head", "the interface of A", "the class A", "the class B"));
  EXPECT_EQ(blocks[1].text, kIntfA);
  EXPECT_THAT(faults, ElementsAre("the class C has no fragment classes/C.d.ts",
                                  "the fragment classes/Gone.d.ts names no script class"));
  // The faults leave the blocks usable: those that were found still match a file made of the same
  // four texts.
  EXPECT_THAT(CompareDeclarationBlocks(kHead + kIntfA + kClassA + kClassB, blocks), IsEmpty());
}

}  // namespace
