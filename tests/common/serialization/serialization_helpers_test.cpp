// The shortcuts keep a writer and a reader per thread between messages: a nested call,
// a failed message and a change of options must not leave anything behind.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>

#include "common/base/interfaced_object.h"
#include "common/serialization/published_properties.h"
#include "common/serialization/serialization_helpers.h"
#include "platform/stream.h"

using namespace velmoran;

namespace {

constexpr TSerializationOptions kWire = soPreferText | soIgnoreDefaults | soIgnoreEmptyValues | soJSON;  // 39
constexpr TSerializationOptions kRead = soPreferText | soJSON;                                          // 33

class TLeaf : public TInterfacedObject, public virtual IPublished {
public:
  VELMORAN_PUBLISHED_PROPERTIES
  std::string name;
};

const TPropertyTable& TLeaf::PropertyTable() {
  static const TPropertyTable table(nullptr, {Property<&TLeaf::name>("name")});
  return table;
}

// Its "inner" property is the text of another object, written while it is being written;
// "bad" raises when it is asked for.
class TNesting : public TInterfacedObject, public virtual IPublished {
public:
  VELMORAN_PUBLISHED_PROPERTIES
  std::string GetInner() const {
    // This runs while the outer object is halfway through its own write, so the inner call cannot
    // reuse the outer call's writer without destroying its text.
    TLeaf* leaf = New<TLeaf>();
    // Holds a reference for the whole call and frees the leaf on return, also when the write
    // throws.
    RefPtr<TLeaf> hold(leaf);
    leaf->name = "in";
    return ObjectToString(leaf, kWire);
  }
  // The reading counterpart: a complete read takes place inside the setter that an outer read is
  // calling. Only the name is kept, as the leaf dies at the end of the method.
  void SetInner(const std::string& text) {
    RefPtr<TLeaf> leaf(New<TLeaf>());
    StringToObject(text, leaf.get(), kRead);
    innerName = leaf->name;
  }
  int32_t GetBad() const {
    if (fail) throw std::runtime_error("no value");
    return 1;
  }
  int32_t first = 1;
  bool fail = false;
  std::string innerName;
};

const TPropertyTable& TNesting::PropertyTable() {
  // The order matters for the failure test: "bad" comes last, so when it throws, "first" and
  // "inner" are already in the writer.
  static const TPropertyTable table(nullptr, {
      Property<&TNesting::first>("first"),
      Property<&TNesting::GetInner, &TNesting::SetInner>("inner"),
      Property<&TNesting::GetBad>("bad"),
  });
  return table;
}

std::string Written(TObject* object, TSerializationOptions options) {
  // Goes through a stream and not through the string shortcut, so the nested getter above and this
  // helper enter the serializer by different calls.
  TMemoryStream stream;
  ObjectToStream(object, stream, options);
  return stream.ToString();
}

TEST(SerializationHelpersTest, NestedCallsWhileWritingAndReading) {
  RefPtr<TNesting> n(New<TNesting>());
  const std::string text = Written(n.get(), kWire);
  EXPECT_EQ(text, R"({"first":1,"inner":"{\"name\":\"in\"}","bad":1})");
  TMemoryStream in(text);
  // The text also holds "bad", which has a getter but no setter; reading it back must still
  // succeed.
  StreamToObject(in, n.get(), kRead);
  EXPECT_EQ(n->innerName, "in");
}

TEST(SerializationHelpersTest, AFailedMessageLeavesNothingForTheNext) {
  RefPtr<TNesting> n(New<TNesting>());
  n->fail = true;
  EXPECT_THROW(Written(n.get(), kWire), std::runtime_error);
  RefPtr<TLeaf> leaf(New<TLeaf>());
  leaf->name = "x";
  // An exact match proves that none of the members written before the exception are still in the
  // thread's writer.
  EXPECT_EQ(Written(leaf.get(), kWire), R"({"name":"x"})");

  // The closing brace is missing, so this read fails. The next one must start afresh and deliver
  // "z".
  EXPECT_THROW(StringToObject(R"({"name":"y")", leaf.get(), kRead), Exception);
  StringToObject(R"({"name":"z"})", leaf.get(), kRead);
  EXPECT_EQ(leaf->name, "z");
  // The name is absent, so it is set back to the empty string.
  StringToObject("{}", leaf.get(), kRead);
  EXPECT_EQ(leaf->name, "");
}

TEST(SerializationHelpersTest, EachOptionSetKeepsItsOwnForm) {
  RefPtr<TLeaf> leaf(New<TLeaf>());
  leaf->name = "\xC3\xA9";
  // More option sets than a thread keeps, in turns.
  for (int round = 0; round < 2; ++round) {
    // Six option sets take turns, and the second round meets each of them again after the others.
    // Only the indented form keeps the raw bytes; a mixed-up writer would show in the escapes or
    // the line breaks.
    EXPECT_EQ(Written(leaf.get(), kWire), R"({"name":"\u00E9"})");
    EXPECT_EQ(Written(leaf.get(), kRead | soPrettyJSON), "{\r\n    \"name\": \"\xC3\xA9\"\r\n}");
    EXPECT_EQ(Written(leaf.get(), kRead), R"({"name":"\u00E9"})");
    EXPECT_EQ(Written(leaf.get(), soJSON), R"({"name":"\u00E9"})");
    EXPECT_EQ(Written(leaf.get(), soJSON | soIgnoreDefaults), R"({"name":"\u00E9"})");
    // A result of 0 from rfind with start 0 means that the text begins with the signature.
    EXPECT_EQ(Written(leaf.get(), kWire | soSignature).rfind(R"({"signature":)", 0), 0u);
  }
  // Another thread writes with its own.
  std::string other;
  std::thread t([&] { other = Written(leaf.get(), kWire); });
  // The join must come before the comparison, because the thread writes into a local string
  // through a reference.
  t.join();
  EXPECT_EQ(other, R"({"name":"\u00E9"})");
}

}  // namespace
