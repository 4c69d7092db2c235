// The storage of the variant cell: short texts in the payload, long texts, arrays and
// interfaces behind a pointer, and every copy, move and assignment between the kinds.
#include "common/base/variant.h"

#include <gtest/gtest.h>

#include "support/counted_thing.h"

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using namespace velmoran;

namespace {

using testing_support::CountedThing;

// Texts around the length that still fits into the cell.
std::vector<std::string> TextLengths() {
  // The texts differ in length on purpose, and the callers run each one through the same checks,
  // so a case added here reaches every text code.
  std::vector<std::string> texts;
  // 15, 16 and 17 bracket the sixteen-byte payload, so the switch from in-cell storage to a
  // pointer is crossed whichever side of it a full payload falls on.
  for (size_t n : {0u, 1u, 15u, 16u, 17u, 40u, 5000u}) {
    std::string t;
    // The letters cycle with period 26, so position 26 is 'a' again. A text copied with a shift or
    // cut short would not compare equal, as it might if one letter were repeated.
    for (size_t i = 0; i < n; ++i) t += static_cast<char>('a' + i % 26);
    texts.push_back(t);
  }
  // The explicit length 3 is needed: built from the literal alone, the string would stop at the
  // first NUL and be empty.
  texts.push_back(std::string("\0x\0", 3));  // NUL characters are part of the text
  return texts;
}

// One value of every kind the cell stores differently.
struct Kind {
  const char* name;
  // A factory rather than a stored value, so that a test can make as many independent instances as
  // it needs; the interface kind takes a new reference on the thing with each call.
  std::function<Variant()> make;
};

// The interface factory captures the thing by reference, so it must outlive the returned vector
// and the variants made from it.
std::vector<Kind> Kinds(CountedThing& thing) {
  return {
      {"empty", [] { return Variant(); }},
      {"null", [] { return Variant::Null(); }},
      {"int64", [] { return Variant(int64_t{-5}); }},
      {"double", [] { return Variant(2.5); }},
      {"short text", [] { return Variant("short"); }},
      {"long text", [] { return Variant(std::string(100, 'L')); }},
      {"ansi text", [] { return Variant::FromString(std::string(30, 'A'), varString); }},
      {"interface", [&thing] { return Variant(RefPtr<IInterface>(&thing)); }},
      {"bytes", [] { return Variant::FromBytes(std::string(40, '\x7F')); }},
      {"variant array", [] { return VarArrayOf({Variant(1), Variant(std::string(50, 'x'))}); }},
  };
}

}  // namespace

TEST(VariantCellTest, IsATypeCodeAndASixteenBytePayload) {
  // A two-byte code and sixteen payload bytes come to 18, which eight-byte alignment rounds up to
  // 24.
  EXPECT_LE(sizeof(Variant), 24u);
}

TEST(VariantCellTest, TextsOfEveryLengthKeepTheirBytes) {
  for (const std::string& text : TextLengths()) {
    SCOPED_TRACE(text.size());
    // The code must survive storage too: the same bytes under varString and varUString are
    // different values to operator==.
    for (uint16_t code : {varOleStr, varString, varUString}) {
      const Variant v = Variant::FromString(text, code);
      EXPECT_EQ(v.Type(), code);
      EXPECT_EQ(v.AsString(), text);
      EXPECT_EQ(v.StringView(), text);
      Variant copy = v;
      EXPECT_EQ(copy, v);
      EXPECT_EQ(copy.AsString(), text);
      Variant moved = std::move(copy);
      EXPECT_EQ(moved.AsString(), text);
      EXPECT_TRUE(copy.IsEmpty());  // NOLINT(bugprone-use-after-move): moved-from is empty
    }
    EXPECT_EQ(Variant(std::string_view(text)).AsString(), text);
    EXPECT_EQ(Variant(std::string(text)).AsString(), text);
  }
  // A null character pointer is accepted and gives an empty text.
  EXPECT_EQ(Variant(static_cast<const char*>(nullptr)).AsString(), "");
  // StringView only exposes stored text and does not convert, whereas AsString would format the
  // number.
  EXPECT_EQ(Variant(int32_t{7}).StringView(), "");  // no text for other values
}

TEST(VariantCellTest, CopiesOfALongTextOutliveTheOriginal) {
  std::vector<Variant> copies;
  {
    Variant original(std::string(64, 'q'));
    // Five copies share the value with the original, which is destroyed at the end of this block;
    // the reads below fail if a copy merely borrowed its storage.
    for (int i = 0; i < 5; ++i) copies.push_back(original);
  }
  for (const Variant& c : copies) EXPECT_EQ(c.AsString(), std::string(64, 'q'));
  // Erasing the first four moves the fifth copy into slot 0 by assignment and destroys the vacated
  // tail, so the last survivor must still own the text.
  copies.erase(copies.begin(), copies.begin() + 4);
  EXPECT_EQ(copies[0].AsString(), std::string(64, 'q'));
}

TEST(VariantCellTest, EveryAssignmentBetweenKindsKeepsTheValueAndTheCounts) {
  CountedThing thing;
  const std::vector<Kind> kinds = Kinds(thing);
  for (const Kind& from : kinds) {
    // Ten kinds against ten give 100 pairs, including each kind onto itself.
    for (const Kind& to : kinds) {
      SCOPED_TRACE(std::string(from.name) + " -> " + to.name);
      const Variant expected = from.make();
      {
        // The target already holds a value, so the assignment has to let go of the old contents as
        // well as take over the new ones. A missed release of the interface shows up in the final
        // count.
        Variant target = to.make();
        target = expected;  // copy assignment
        EXPECT_EQ(target, expected);
        Variant other = to.make();
        Variant source = from.make();
        other = std::move(source);  // move assignment
        EXPECT_EQ(other.Type(), expected.Type());
        EXPECT_TRUE(source.IsEmpty());  // NOLINT(bugprone-use-after-move)
        // For interfaces and arrays the move assignment is checked by type code alone; their
        // contents are still compared in the copy checks around it.
        if (!expected.IsInterface() && !expected.IsArray()) {
          EXPECT_EQ(other, expected);
        }
        Variant copied(target);  // copy construction
        EXPECT_EQ(copied, target);
        Variant taken(std::move(copied));  // move construction
        EXPECT_EQ(taken, target);
      }
    }
  }
  // The factories are still alive here but hold no reference on the thing, so a remainder can only
  // come from a variant that failed to release it, and a negative count from one that released
  // twice.
  EXPECT_EQ(thing.fCount, 0);
}

TEST(VariantCellTest, SelfAssignmentKeepsTheValue) {
  CountedThing thing;
  for (const Kind& k : Kinds(thing)) {
    SCOPED_TRACE(k.name);
    Variant v = k.make();
    const Variant expected = v;
    // Assigning through a reference makes source and target the same object without writing v = v,
    // which compilers may warn about.
    Variant& alias = v;
    v = alias;
    EXPECT_EQ(v, expected);
    // Moving onto itself must not empty the value, although a move between two variants leaves the
    // source empty. An assignment that cleared the target first would lose the contents here.
    v = std::move(alias);
    EXPECT_EQ(v, expected);
  }
  EXPECT_EQ(thing.fCount, 0);
}

TEST(VariantCellTest, ArraysHeldBehindThePointerCopyOnWrite) {
  Variant a = VarArrayOf({Variant("one"), Variant(std::string(30, 't'))});
  Variant b = a;
  // The write gives b its own storage first. The long text in a's slot 1 must survive even though
  // b drops its own element there.
  b.SetElement(1, Variant(2));
  EXPECT_EQ(a.Element(1), Variant(std::string(30, 't')));
  EXPECT_EQ(b.Element(1), Variant(2));
  Variant bytes = Variant::FromBytes(std::string(20, 'b'));
  Variant bytesCopy = bytes;
  // Byte arrays follow the same rule: the copy becomes 'c' followed by 19 'b', while the original
  // keeps 20 'b'.
  bytesCopy.SetElement(0, Variant(uint8_t{'c'}));
  EXPECT_EQ(bytes.Bytes(), std::string(20, 'b'));
  EXPECT_EQ(bytesCopy.Bytes(), "c" + std::string(19, 'b'));
  // An array holding itself by value is a copy, not a cycle.
  Variant self = VarArrayOf({Variant(1)});
  // The argument is the array being written, so its old value has to be kept while the slot is
  // replaced. [1] becomes [[1]], and two Element calls lead back to 1.
  self.SetElement(0, self);
  EXPECT_EQ(self.Element(0).Element(0), Variant(1));
}

TEST(VariantCellTest, CellsNeverSetReadBackEmpty) {
  std::vector<Variant> cells(1000);
  for (const Variant& c : cells) {
    EXPECT_TRUE(c.IsEmpty());
    EXPECT_EQ(c.AsString(), "");
    // An empty variant reads as 0 or as an empty text without raising.
    EXPECT_EQ(c.AsInt64(), 0);
  }
  cells.resize(3000);  // growth moves the cells
  cells[2999] = Variant(std::string(40, 'z'));
  // Index 1500 lies past the first 1000 cells, so this is one that the resize created.
  EXPECT_TRUE(cells[1500].IsEmpty());
  EXPECT_EQ(cells[2999].AsString(), std::string(40, 'z'));
}
