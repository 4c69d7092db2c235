/*
 * Checks how element access in a script, such as s.colour or n[0], reaches native handlers set
 * with NamedProperty and IndexedProperty. The registration adds the script classes; their handlers
 * work on the native entries or items, and an Exception they throw is caught in the script as an
 * Error. Globals persist between the scripts of a test, so a row in a table depends on the state
 * that earlier rows left. Constructors built by Maker also note the newest list in g_last_list,
 * which lets a test compare the native vector with what the script saw.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "client/marshalling/property_templates.h"
#include "member_fixture.h"

using namespace velmoran;
using namespace velmoran::test;
using ::testing::HasSubstr;

namespace {

// A key-value store seen through named access.
class TStore : public Tv8Object {
public:
  std::map<std::string, std::string> entries;
  // Only the presence of the name counts, not its value. The setter asks before it stores, so the
  // write of "shut" itself still succeeds and the next write is the first to raise.
  bool Shut() const { return entries.count("shut") > 0; }
};

// A list of numbers seen through indexed access: with a deleter (Numbers), without one
// (Fixed), and with a length that fails (Broken).
class TNumbers : public Tv8Object {
public:
  std::vector<int32_t> items{10, 20, 30};
};
// Distinct types let each be registered as its own script class, while the shared handlers taking
// TNumbers* still accept them.
class TFixed : public TNumbers {};
class TBroken : public TNumbers {};

// The newest list made by a script. The reference keeps it alive for native checks whatever the
// script does with its own; the next construction replaces it.
RefPtr<TNumbers> g_last_list;

template <class T>
TConstructorHandler<T> Maker() {
  return [](Tv8Context*, const std::string&, void*) {
    T* obj = New<T>();
    g_last_list = obj;
    return obj;
  };
}

int32_t ItemAt(TNumbers* list, int32_t index) {
  // With three items, index 3 raises "No element 3" and -1 raises "No element -1"; the script
  // reads that text as e.message.
  if (index < 0 || static_cast<size_t>(index) >= list->items.size()) throw Exception("No element " + std::to_string(index));
  return list->items[static_cast<size_t>(index)];
}

void StoreAt(TNumbers* list, int32_t index, int32_t value) {
  // An index equal to the size appends: on three items n[3] = 40 makes a fourth. An index further
  // out, or a negative one turned huge by the cast, reaches at(), which throws std::out_of_range.
  if (static_cast<size_t>(index) == list->items.size()) list->items.push_back(value);
  else list->items.at(static_cast<size_t>(index)) = value;
}

[[maybe_unused]] const bool kStore = BindingProcess::AddRegistration([](Tv8Engine* engine) {
  engine->AddClass<TStore>("Store")
      .New([](Tv8Context*, const std::string&, void*) { return New<TStore>(); }, "constructor()")
      .NamedProperty<std::string>(
          [](Tv8Context*, TStore* s, const std::string& name) {
            auto it = s->entries.find(name);
            return it == s->entries.end() ? std::string("<none>") : it->second;
          },
          [](Tv8Context*, TStore* s, const std::string& name, const std::string& value) {
            if (s->Shut()) throw Exception("the store is shut");
            s->entries[name] = value;
          },
          [](Tv8Context*, TStore* s) {
            // The map iterates in key order, so Object.keys lists the names sorted, not in the
            // order they were stored.
            std::vector<std::string> names;
            for (const auto& [name, value] : s->entries) names.push_back(name);
            return names;
          },
          "[x: string]: string")
      .Function<int32_t>("size", [](Tv8Context*, TStore* s) { return static_cast<int32_t>(s->entries.size()); },
                         "size(): number");

  // These three handlers serve more than one class below, so a change here alters Fixed and, for
  // get, Broken as well.
  auto get = [](Tv8Context*, TNumbers* list, int32_t index) { return ItemAt(list, index); };
  auto set = [](Tv8Context*, TNumbers* list, int32_t index, const int32_t& value) { StoreAt(list, index, value); };
  auto length = [](Tv8Context*, TNumbers* list) { return static_cast<int32_t>(list->items.size()); };
  engine->AddClass<TNumbers>("Numbers")
      .New(Maker<TNumbers>(), "constructor()")
      .IndexedProperty<int32_t>(
          get, set, length,
          [](Tv8Context*, TNumbers* list, int32_t index) {
            ItemAt(list, index);  // raises for an element that is not there
            // Later elements move down: deleting n[0] from 10, 21, 30, 40 leaves 21 at index 0 and
            // a length of 3, where a script array would keep a hole. The range check has to come
            // first, since erasing past the end is undefined.
            list->items.erase(list->items.begin() + index);
          },
          "[Symbol.iterator](): Iterator<number>")
      .TypeDefine("readonly length: number");
  engine->AddClass<TFixed>("Fixed").New(Maker<TFixed>(), "constructor()").IndexedProperty<int32_t>(get, nullptr, length, nullptr);
  engine->AddClass<TBroken>("Broken")
      .New(Maker<TBroken>(), "constructor()")
      .IndexedProperty<int32_t>(get, nullptr, [](Tv8Context*, TBroken*) -> int32_t { throw Exception("length unknown"); },
                                nullptr);
});

class ElementAccessTest : public MemberTest {
protected:
  void TearDown() override {
    // Released before the base teardown, so that this global keeps no list alive beyond its test.
    g_last_list = nullptr;
    MemberTest::TearDown();
  }
};

// The row that stores "shut" has to stay last, because every write after it raises. The refused
// write of {} is followed by a read that shows "red" survived.
TEST_F(ElementAccessTest, NamedAccessReadsWritesAndEnumerates) {
  ExpectScripts({
      {"s = new Store(); s.colour", "<none>"},
      {"Object.keys(s).length", "0"},
      {"s.colour = 'red'; s.colour", "red"},
      // A name the prototype has is not intercepted.
      {"typeof s.size", "function"},
      {"s.size()", "1"},
      {"s['two words'] = 'yes'; s['two words']", "yes"},
      {"Object.keys(s).join(',')", "colour,two words"},
      {"s[Symbol.iterator] === undefined", "true"},
      {"try { s.colour = {}; } catch (e) { e.message }", "Expected js type is UTF8 String. Actual type is Object"},
      {"s.colour", "red"},
      {"s.shut = 'now'; try { s.more = 'x'; } catch (e) { (e instanceof Error) + ' ' + e.message }",
       "true the store is shut"},
  });
}

// The items go from 10, 20, 30 to 10, 21, 30, 40 by the two writes, then to 21, 30, 40 by the
// delete. The refused write of 'x' changes nothing, which the native comparison at the end
// confirms.
TEST_F(ElementAccessTest, IndexedAccessWithLength) {
  ExpectScripts({
      {"n = new Numbers(); n.length", "3"},
      {"n[0] + n[1] + n[2]", "60"},
      {"Object.keys(n).join(',')", "0,1,2"},
      {"n[1] = 21; n[3] = 40; n.length + ' ' + n[1] + ' ' + n[3]", "4 21 40"},
      {"delete n[0]; n.length + ' ' + n[0]", "3 21"},
      {"try { n[9] } catch (e) { e.message }", "No element 9"},
      {"try { n[0] = 'x'; } catch (e) { e.message }", "Expected js type is Int32. Actual type is "},
      {"n[0]", "21"},
      {"Object.keys(n).includes('length')", "false"},
  }, true);
  // Stops the test here if no list was noted, since the next line dereferences it.
  ASSERT_TRUE(g_last_list);
  EXPECT_EQ(g_last_list->items, (std::vector<int32_t>{21, 30, 40}));
}

TEST_F(ElementAccessTest, IndexedAccessWithoutDeleterOrWithFailingLength) {
  // Without a deleter the delete has no effect on the list: the length stays 3 and f[0] stays 10.
  EXPECT_EQ(Text("f = new Fixed(); delete f[0]; f.length + ' ' + f[0]"), "3 10");
  // No setter: no handler runs and the native element stays.
  Text("f[0] = 99");
  // Has to run before new Broken(), whose constructor would put another list into g_last_list.
  EXPECT_EQ(g_last_list->items, (std::vector<int32_t>{10, 20, 30}));
  EXPECT_EQ(Text("b = new Broken(); try { b.length } catch (e) { (e instanceof Error) + ' ' + e.message }"),
            "true length unknown");
  // Listing the keys asks the length handler too, so its exception surfaces from Object.keys and
  // not only from b.length.
  EXPECT_EQ(Text("try { Object.keys(b).length } catch (e) { e.message }"), "length unknown");
}

TEST_F(ElementAccessTest, ElementAccessMakesTheClassUnsealableAndIsDeclared) {
  Tv8Engine* engine = BindingProcess::engine;
  for (const char* name : {"Store", "Numbers", "Fixed", "Broken"}) {
    ASSERT_NE(engine->GetClass(name), nullptr) << name;
    EXPECT_FALSE(engine->GetClass(name)->IsSealable()) << name;
  }
  // The first flag decides the "export" prefix: true here, false for Store below. The [index:
  // number] line is not among the registered texts; it comes from the indexed access itself,
  // whereas the [x: string] line of Store is the text given to NamedProperty.
  EXPECT_EQ(engine->GetClass("Numbers")->GenerateTypeDeclaration(true, false),
            "export class Numbers {\r\n"
            "  constructor();\r\n"
            "  [Symbol.iterator](): Iterator<number>;\r\n"
            "  [index: number]: number;\r\n"
            "  readonly length: number;\r\n"
            "}\r\n");
  EXPECT_EQ(engine->GetClass("Store")->GenerateTypeDeclaration(false, false),
            "class Store {\r\n"
            "  constructor();\r\n"
            "  [x: string]: string;\r\n"
            "  size(): number;\r\n"
            "}\r\n");
}

// Setter and deleter may be null, as Fixed shows, but a null length is refused at registration.
TEST_F(ElementAccessTest, IndexedAccessNeedsALengthFunction) {
  class TLoose : public Tv8Object {};
  auto& loose = BindingProcess::engine->AddClass<TLoose>("Loose").New(
      [](Tv8Context*, const std::string&, void*) { return New<TLoose>(); }, "constructor()");
  EXPECT_THAT(
      [&] {
        loose.IndexedProperty<int32_t>([](Tv8Context*, TLoose*, int32_t) { return 0; }, nullptr, nullptr, nullptr);
      },
      ::testing::ThrowsMessage<Exception>(HasSubstr("needs a length function")));
  // The refusal must come before anything is recorded, so the class is left without an indexed
  // property.
  EXPECT_TRUE(loose.IndexedProperties().empty());
  // Takes the class out of the shared engine again. The reference loose must not be used after
  // this.
  BindingProcess::engine->RemoveClass("Loose");
}

}  // namespace
