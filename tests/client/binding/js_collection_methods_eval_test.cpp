#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "client/script_text/js_collection_methods.h"
#include "support/binding_fixture.h"

using namespace velmoran;
using namespace velmoran::test;

namespace {

// A native collection as scripts see it: `length`, indexed elements and `append`; its
// records have `id` and `detach()`. Every append and detach is logged in `log`. `make()`
// answers a collection of the records 1, a hole (null), 2 and 3; `show` turns results into
// text with records as their ids.
const char* const kFakeCollections = R"JS(
globalThis.log = [];
function makeCollectionClass() {
  return class {
    constructor(...elements) {
      this.__items = [];
      for (const e of elements) this.append(e);
      return new Proxy(this, {
        get(target, key, receiver) {
          if (typeof key === 'string' && /^[0-9]+$/.test(key)) return target.__items[Number(key)];
          return Reflect.get(target, key, receiver);
        },
      });
    }
    get length() { return this.__items.length; }
    append(e) {
      if (e && typeof e === 'object') e.__owner = this.__items;
      this.__items.push(e);
      return e;
    }
  };
}
globalThis.Items = makeCollectionClass();
globalThis.Nodes = makeCollectionClass();
globalThis.Flat = makeCollectionClass();
globalThis.r = (id, more) => Object.assign({
  id,
  detach() {
    const items = this.__owner;
    items.splice(items.indexOf(this), 1);
    this.__owner = undefined;
    log.push('detach ' + this.id);
  },
}, more);
globalThis.make = () => new Items(r(1), null, r(2), r(3));
globalThis.show = (v) => {
  const one = (e) => (e && typeof e === 'object' && 'id' in e ? e.id : e === undefined ? 'undefined' : e);
  if (v && typeof v === 'object' && !('id' in v)) v = Array.from(v, one);
  else v = one(v);
  return JSON.stringify(v);
};
'ok'
)JS";

}  // namespace

class JsCollectionMethodsEvalTest : public BindingTest {
protected:
  void SetUp() override {
    BindingTest::SetUp();
    ASSERT_EQ(EvalText(kFakeCollections), "ok");
    ASSERT_EQ(EvalText(JSGenerate_ClassArrayManipulationMethods("Items", "children", "", {}) +
                       JSGenerate_ClassArrayManipulationMethods("Nodes", "attributes", "subattributes", {}) +
                       JSGenerate_ClassArrayManipulationMethods("Flat", "", "", {"push"}) + "'ok'"),
              "ok");
  }

  struct Case {
    const char* expression;  // evaluated after `log` was emptied
    const char* shown;       // show() of its value
  };
  void Check(const std::vector<Case>& cases) {
    for (const Case& c : cases)
      EXPECT_EQ(EvalText(std::string("log = []; show(") + c.expression + ")"), c.shown) << c.expression;
    EXPECT_TRUE(errors_.empty());
  }
};

TEST_F(JsCollectionMethodsEvalTest, Iterator) {
  Check({
      {"[...make()]", "[1,null,2,3]"},
      {"[...new Items()]", "[]"},
      {"[...{ [Symbol.iterator]: Items.prototype[Symbol.iterator] }]", "[]"},
      // The length is read when iteration starts.
      {"(() => { const c = make(), out = []; for (const e of c) { out.push(e); c.append(r(9)); } return out; })()",
       "[1,null,2,3]"},
      {"(() => { const it = new Items(r(1))[Symbol.iterator](); it.next(); const end = it.next();"
       " return [end.done, end.value, it.next().done]; })()",
       "[true,\"undefined\",true]"},
  });
}

TEST_F(JsCollectionMethodsEvalTest, Push) {
  Check({
      {"(() => { const c = make(); return [c.push(r(4)), ...c]; })()", "[5,1,null,2,3,4]"},
      {"(() => { const c = make(); return [c.push([r(4), r(5)]), ...c]; })()", "[6,1,null,2,3,4,5]"},
      {"(() => { const c = new Items(r(1)); return [c.push(new Items(r(4), r(5))), ...c]; })()", "[3,1,4,5]"},
      {"(() => { const c = new Items(r(1)); return [c.push(null), ...c]; })()", "[2,1,null]"},
      // The length of the collection pushed into itself is read once.
      {"(() => { const c = new Items(r(1), r(2)); return [c.push(c), ...c]; })()", "[4,1,2,1,2]"},
  });
}

TEST_F(JsCollectionMethodsEvalTest, FilterMapFindAndFindIndex) {
  Check({
      {"make().filter((e) => e.id !== 2)", "[1,3]"},
      {"(make().filter((e, i, arr) => log.push(i + (arr instanceof Items ? 'c' : '?'))), log)", "[\"0c\",\"2c\",\"3c\"]"},
      {"make().filter(() => false)", "[]"},
      {"Array.isArray(make().filter(() => true))", "true"},
      {"make().map((e) => e.id * 10)", "[10,20,30]"},
      {"make().map(function () { return arguments.length; })", "[1,1,1]"},
      {"Array.isArray(make().map((e) => e))", "true"},
      {"make().find((e) => e.id > 1)", "2"},
      {"make().find((e) => e.id > 5)", "\"undefined\""},
      {"(make().find((e, i) => (log.push(i), false)), log)", "[0,2,3]"},
      {"make().findIndex((e) => e.id === 3)", "3"},
      {"make().findIndex((e) => e.id === 5)", "-1"},
      {"new Items(null, r(1)).findIndex(() => true)", "1"},
  });
}

TEST_F(JsCollectionMethodsEvalTest, IdsEverySomeAndForEach) {
  Check({
      {"make().ids()", "[1,2,3]"},
      {"new Items().ids()", "[]"},
      {"make().every((e) => e.id > 0)", "true"},
      {"make().every((e) => e.id)", "3"},
      {"make().every((e) => (log.push(e.id), e.id < 2))", "false"},
      {"(make().every((e) => (log.push(e.id), e.id < 2)), log)", "[1,2]"},
      {"new Items().every(() => false)", "true"},
      {"make().some((e) => e.id === 2)", "true"},
      {"make().some((e) => e.id === 5)", "false"},
      {"new Items(null, 0).some(() => true)", "false"},
      {"(make().forEach((e, i, arr) => log.push(e.id + '@' + i + (arr instanceof Items ? 'c' : '?'))), log)",
       "[\"1@0c\",\"2@2c\",\"3@3c\"]"},
      // A callback that appends does not make the loop run on.
      {"(() => { const c = make(); c.forEach((e) => c.append(r(e.id + 10))); return c.length; })()", "7"},
  });
}

TEST_F(JsCollectionMethodsEvalTest, IncludesIndexOfAndLastIndexOf) {
  Check({
      {"(() => { const c = make(); return [c.includes(c[2]), c.includes(r(2)), c.includes(null)]; })()",
       "[true,false,true]"},
      {"(() => { const c = make(); return [c.includes(c[0], 1), c.includes(c[3], 3), c.includes(c[3], 4)]; })()",
       "[false,true,false]"},
      // A negative start counts from the element before the last: -1 begins at length - 2.
      {"(() => { const c = make(); return [c.includes(c[2], -1), c.includes(c[3], -1), c.includes(c[0], -3),"
       " c.includes(c[0], -2)]; })()",
       "[true,true,true,false]"},
      // Before the first element the search starts at 0, never outside the collection.
      {"new Items(r(1)).includes(undefined, -5)", "false"},
      {"new Items(1, 2).includes('2')", "true"},
      {"(() => { const c = make(); return [c.indexOf(c[3]), c.indexOf(r(3)), c.indexOf(null), c.indexOf(c[0], 1)]; })()",
       "[3,-1,1,-1]"},
      {"(() => { const c = make(); return [c.indexOf(c[3], -1), c.indexOf(c[2], -1), c.indexOf(c[0], -10)]; })()",
       "[3,2,0]"},
      {"new Items(1, 2, 1).indexOf('1', 1)", "2"},
      // Without a start from the last element; with a start from there down.
      {"new Items(7, 8, 7, 8).lastIndexOf(7)", "2"},
      {"new Items(7, 8, 7, 8).lastIndexOf(7, 1)", "0"},
      {"new Items(7, 8, 7, 8).lastIndexOf(8, 1)", "1"},
      // A negative start as in includes: -1 searches from length - 2 down.
      {"new Items(7, 8, 7, 8).lastIndexOf(8, -1)", "1"},
      {"new Items(7, 8, 7, 8).lastIndexOf(7, -1)", "2"},
      {"new Items(7, 8, 7, 8).lastIndexOf(8, -2)", "1"},
      {"new Items(7, 8, 7, 8).lastIndexOf(7, -3)", "0"},
      {"new Items(7, 8, 7, 8).lastIndexOf(7, -5)", "-1"},
      {"new Items(7, 8).lastIndexOf(9)", "-1"},
      // A start past the end searches from the last element, never outside the collection.
      {"make().lastIndexOf(undefined, 10)", "1"},
      {"new Items().lastIndexOf(undefined)", "-1"},
  });
}

TEST_F(JsCollectionMethodsEvalTest, ReduceAndReduceRight) {
  Check({
      // Each step adds f's result to the total.
      {"make().reduce((t, e) => e.id, 0)", "6"},
      {"make().reduce((t, e, i, arr) => ',' + e.id + '@' + i + (arr instanceof Items ? 'c' : '?'), 's')",
       "\"s,1@0c,2@2c,3@3c\""},
      {"make().reduce((t, e) => 'k' + e.id, 's')", "\"sk1k2k3\""},
      {"make().reduce((t, e) => t + e.id, 0)", "11"},
      // Without an initial value: f at index 0 with an undefined total, whose result becomes
      // the total; f's results are added from then on.
      {"[make().reduce((t, e) => (log.push(t === undefined ? 'u' : t), e.id)), ...log]", "[6,\"u\",1,3]"},
      {"new Items(r(1)).reduce(() => 'called')", "\"called\""},
      // Null counts as no total; a hole at index 0 leaves none to start from.
      {"make().reduce((t, e) => e.id, null)", "6"},
      {"new Items(null, r(5), r(6)).reduce((t, e) => e.id)", "null"},
      {"new Items().reduce(() => 'called')", "\"undefined\""},
      {"new Items(null, 0).reduce(() => 'called')", "\"undefined\""},
      {"new Items().reduce(() => 'called', 'init')", "\"init\""},
      // From the last index down, which is the first step.
      {"make().reduceRight((t, e, i) => ',' + i, 's')", "\"s,3,2,0\""},
      {"make().reduceRight((t, e) => 'k' + e.id, 's')", "\"sk3k2k1\""},
      {"[make().reduceRight((t, e) => (log.push(t === undefined ? 'u' : t), e.id)), ...log]", "[6,\"u\",3,5]"},
      {"new Items(r(5), r(6), null).reduceRight((t, e) => e.id)", "null"},
      // One element: f once, with an initial value or without.
      {"[new Items(r(1)).reduceRight((t, e) => (log.push(e.id), t + 1), 0), ...log]", "[1,1]"},
      {"[new Items(r(1)).reduceRight((t, e) => (log.push(e.id), 'once')), ...log]", "[\"once\",1]"},
      {"new Items().reduceRight(() => 'called')", "\"undefined\""},
  });
}

TEST_F(JsCollectionMethodsEvalTest, ShiftPopFirstAndLast) {
  Check({
      {"(() => { const c = make(); const e = c.shift(); return [e, c.length, ...log]; })()",
       "[1,3,\"detach 1\"]"},
      {"(() => { const c = make(); const e = c.pop(); return [e, c.length, ...log]; })()", "[3,3,\"detach 3\"]"},
      {"[new Items().shift(), new Items().pop(), ...log]", "[\"undefined\",\"undefined\"]"},
      {"[make().first(), make().last()]", "[1,3]"},
      {"[new Items().first(), new Items().last()]", "[\"undefined\",\"undefined\"]"},
      {"[new Items(r(4)).first(), new Items(r(4)).last()]", "[4,4]"},
  });
}

TEST_F(JsCollectionMethodsEvalTest, Concat) {
  Check({
      {"make().concat(new Items(r(5)), r(6), 7)", "[1,null,2,3,5,6,7]"},
      {"make().concat()", "[1,null,2,3]"},
      // Only instances of the class are spread; a plain array is one element.
      {"make().concat([r(5), r(6)]).length", "5"},
      {"make().concat(new Nodes(r(5))).length", "5"},
      {"Array.isArray(new Items().concat())", "true"},
  });
}

TEST_F(JsCollectionMethodsEvalTest, Slice) {
  Check({
      {"make().slice()", "[1,2,3]"},
      // The end belongs to the slice.
      {"new Items(r(1), r(2), r(3)).slice(0, 1)", "[1,2]"},
      {"make().slice(0, 1)", "[1]"},
      {"make().slice(0, 2)", "[1,2]"},
      {"make().slice(0, 3)", "[1,2,3]"},
      {"make().slice(2)", "[2,3]"},
      // Negative ones count from the element before the last.
      {"make().slice(-1)", "[2,3]"},
      {"make().slice(-2)", "[2,3]"},
      {"make().slice(-3)", "[1,2,3]"},
      {"make().slice(1, -1)", "[2]"},
      {"make().slice(0, -2)", "[1]"},
      {"make().slice(-10, 10)", "[1,2,3]"},
      {"make().slice(3, 1)", "[]"},
      {"make().slice(9)", "[]"},
      {"Array.isArray(make().slice())", "true"},
  });
}

TEST_F(JsCollectionMethodsEvalTest, Splice) {
  Check({
      // Up to the last element; detached from the highest index down; records appended at the end.
      {"(() => { const c = make(); return [c.splice(2, 2, r(7), r(8)) === c, ...c, ...log]; })()",
       "[true,1,null,7,8,\"detach 3\",\"detach 2\"]"},
      // A negative index counts from the element before the last.
      {"(() => { const c = make(); c.splice(-1, 1); return [...c, ...log]; })()", "[1,null,3,\"detach 2\"]"},
      {"(() => { const c = new Items(r(1), r(2), r(3), r(4)); c.splice(-2, 5); return [...c, ...log]; })()",
       "[1,\"detach 4\",\"detach 3\",\"detach 2\"]"},
      // The last element can be removed.
      {"(() => { const c = make(); c.splice(3, 1); return [...c, ...log]; })()", "[1,null,2,\"detach 3\"]"},
      {"(() => { const c = make(); c.splice(1, 0, r(9)); return [...c]; })()", "[1,null,2,3,9]"},
      {"(() => { const c = new Items(r(1), r(2)); c.splice(0, 9); return [c.length, ...log]; })()",
       "[0,\"detach 2\",\"detach 1\"]"},
      {"(() => { const c = make(); c.splice(9, 1, r(9)); return [...c]; })()", "[1,null,2,3,9]"},
      {"(() => { const c = make(); c.splice(0, -1); c.splice(0); return [...c]; })()", "[1,null,2,3]"},
      {"(() => { const c = new Items(r(1)); c.splice(0, 0, [r(4), r(5)]); return [...c]; })()", "[1,4,5]"},
  });
}

TEST_F(JsCollectionMethodsEvalTest, RecursiveMethods) {
  const std::string tree =
      "(() => new Nodes("
      "r('a', { attributes: new Nodes(r('a1')),"
      "         subattributes: new Nodes(r('a2', { attributes: new Nodes(null, r('a2x')) })) }),"
      "null, r('b', { attributes: 5, subattributes: null })))()";
  Check({
      // No match in the first child list: the second of the same element is searched next.
      {(tree + ".findRecursive((e) => e.id === 'a2x')").c_str(), "\"a2x\""},
      {(tree + ".findRecursive((e) => e.id.startsWith('a2'))").c_str(), "\"a2\""},
      {(tree + ".findRecursive((e) => e.id === 'b')").c_str(), "\"b\""},
      {(tree + ".findRecursive(() => false)").c_str(), "\"undefined\""},
      {("(" + tree + ".forEachRecursive((e, i) => log.push(e.id + '@' + i)), log)").c_str(),
       "[\"a@0\",\"a1@0\",\"a2@0\",\"a2x@1\",\"b@2\"]"},
      // One child property.
      {"new Items(r(1, { children: new Items(r(11, { children: new Items(r(111)) })) }), r(2))"
       ".findRecursive((e) => e.id === 111)",
       "111"},
      {"(new Items(r(1, { children: new Items(r(11)) }), r(2), r(3, { children: 'x' }))"
       ".forEachRecursive((e) => log.push(e.id)), log)",
       "[1,11,2,3]"},
      // Without a child property the class has neither.
      {"[typeof Flat.prototype.findRecursive, typeof Flat.prototype.forEachRecursive, typeof Flat.prototype.push]",
       "[\"undefined\",\"undefined\",\"undefined\"]"},
      {"new Flat(r(1), r(2)).ids()", "[1,2]"},
  });
}
