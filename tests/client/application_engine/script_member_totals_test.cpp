// The members of the script interface counted from the classes a session registers, against
// the totals of the table of script classes: the instance properties and methods, the names
// beginning "__", the members without declaration and the methods with the async flag. Where
// the program's registration differs from the table, the member stands in kDifferences with
// its reason; the totals expected are the table's changed by what the registry says of those
// members, never by a typed count.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "client/binding/templates/class_template.h"
#include "exported_session.h"

using namespace velmoran;

namespace {

using velmoran::testing::TAppEngineSession;
using velmoran::testing::WithExportedSession;

struct TTotals {
  int64_t functions = 0;   // instance methods
  int64_t properties = 0;  // instance properties
  int64_t hidden = 0;      // properties and methods, static ones included, named "__..."
  int64_t undeclared = 0;  // properties and methods, static ones included, without declaration
  int64_t async = 0;       // methods, static ones included, with the async flag

  bool operator==(const TTotals&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TTotals& t) {
  return out << "{functions " << t.functions << ", properties " << t.properties << ", hidden " << t.hidden
             << ", undeclared " << t.undeclared << ", async " << t.async << "}";
}

// The totals of the table of script classes.
constexpr TTotals kTableTotals{.functions = 261, .properties = 375, .hidden = 32, .undeclared = 65, .async = 24};
// The table's count of list classes declaring the array methods at once (TypeDefines).
constexpr int kTableTypeDefinesClasses = 6;

enum class TDifferenceKind {
  kNotInTable,  // a member the table does not list
  kNotAsync,    // a method the table counts as async, registered without the flag
};

struct TDifference {
  const char* className;
  const char* member;
  bool isStatic;
  TDifferenceKind kind;
  const char* reason;
};

const TDifference kDifferences[] = {
    {"AppArguments", "__proto__", false, TDifferenceKind::kNotInTable,
     "reads and writes the argument of that name: the loader of a JSON arguments text assigns every key, and "
     "assigning \"__proto__\" would otherwise replace the instance's prototype"},
    {"__field", "__withAlias", false, TDifferenceKind::kNotInTable,
     "the generated as(alias) builds the field anew and gives it the alias through it; a field built from the "
     "constructor's arguments alone drops the alias"},
    {"__file", "readAsync", true, TDifferenceKind::kNotAsync,
     "resolves the path against the running script's folder and opens the file on the script's thread, which "
     "alone can tell that folder; the instance's async twin reads on the task pool"},
    {"__file", "readTextAsync", true, TDifferenceKind::kNotAsync, "as readAsync"},
    {"__file", "writeAsync", true, TDifferenceKind::kNotAsync, "as readAsync"},
};

using TMemberFilter = std::function<bool(const TClassTemplate&, const TMemberTemplate&, bool isStatic)>;

// The totals over the members of the classes that the filter takes.
template <class Classes>
TTotals Count(const Classes& classes, const TMemberFilter& take) {
  TTotals t;
  const auto named = [&](const TMemberTemplate& m) {
    t.hidden += m.Hidden() ? 1 : 0;
    t.undeclared += m.Desc().empty() ? 1 : 0;
  };
  for (const auto& c : classes) {
    for (const auto& m : c->Functions())
      if (take(*c, *m, false)) {
        ++t.functions;
        t.async += m->Async() ? 1 : 0;
        named(*m);
      }
    for (const auto& m : c->Properties())
      if (take(*c, *m, false)) {
        ++t.properties;
        named(*m);
      }
    for (const auto& m : c->StaticFunctions())
      if (take(*c, *m, true)) {
        t.async += m->Async() ? 1 : 0;
        named(*m);
      }
    for (const auto& m : c->StaticProperties())
      if (take(*c, *m, true)) named(*m);
  }
  return t;
}

TTotals& operator+=(TTotals& a, const TTotals& b) {
  a.functions += b.functions;
  a.properties += b.properties;
  a.hidden += b.hidden;
  a.undeclared += b.undeclared;
  a.async += b.async;
  return a;
}

TEST(ScriptMemberTotals, TheRegistryHasTheTablesTotalsWithTheWrittenDifferences) {
  WithExportedSession(false, [](TAppEngineSession& session) {
    const auto& classes = session.JSEngine()->Classes();
    TTotals expected = kTableTotals;
    for (const TDifference& d : kDifferences) {
      SCOPED_TRACE(std::string(d.className) + "." + d.member + ": " + d.reason);
      int found = 0;
      const TTotals member = Count(classes, [&](const TClassTemplate& c, const TMemberTemplate& m, bool isStatic) {
        const bool it = c.Name() == d.className && m.Name() == d.member && isStatic == d.isStatic;
        found += it ? 1 : 0;
        return it;
      });
      ASSERT_EQ(found, 1) << "registered " << found << " times";
      if (d.kind == TDifferenceKind::kNotInTable) {
        expected += member;
      } else {
        EXPECT_EQ(member.async, 0) << "registered with the async flag";
        expected.async -= 1;
      }
    }
    EXPECT_EQ(Count(classes, [](const TClassTemplate&, const TMemberTemplate&, bool) { return true; }), expected);
  });
}

// The array-method declarations begin with the iterator, which no list class leaves out; the
// single declaration lines (TypeDefine) join the same list, so the iterator tells them apart.
TEST(ScriptMemberTotals, TheArrayMethodsAreDeclaredByTheTablesListClassesOnly) {
  WithExportedSession(false, [](TAppEngineSession& session) {
    std::vector<std::string> declaring;
    for (const auto& c : session.JSEngine()->Classes())
      for (const std::string& line : c->TypeDefines())
        if (line.starts_with("[Symbol.iterator](): Iterator<")) {
          declaring.push_back(c->Name());
          break;
        }
    EXPECT_EQ(static_cast<int>(declaring.size()), kTableTypeDefinesClasses) << ::testing::PrintToString(declaring);
    EXPECT_EQ(std::count(declaring.begin(), declaring.end(), "__logs"), 0)
        << "__logs inherits the declarations of __records";
  });
}

}  // namespace
