/*
 * Produces JavaScript text that gives a collection class array-like methods by assigning functions
 * to its prototype. The method texts stand in one table; the generator walks it in order, drops
 * excluded names, puts the child steps into the recursive methods and fills in the class name at
 * the end. The generated methods rely on the collection's length, access by index and append, and
 * on the id and detach of its elements.
 */
#include "client/script_text/js_collection_methods.h"

#include <algorithm>

#include "client/script_text/js_text.h"

namespace velmoran {

namespace {

// One method: its name (the iterator's in brackets), its parameter list and its body. In
// the bodies {CLASS} stands for the class name and, in the two recursive methods, {CHILDREN}
// for one step per child property (kFindInChild, kForEachInChild with {CHILD}).
struct TMethodText {
  // Compared with the excluded names exactly as spelled here, so the iterator is excluded as
  // "[Symbol.iterator]".
  const char* name;
  // Includes the parentheses, since it is written directly after "function".
  const char* params;
  // Must end with a line end, because the closing "};" is appended directly behind it.
  const char* body;
};

// Child collections that are absent or lack findRecursive are passed over. The step follows the
// test of the element itself, so the search goes depth first and stops at the first hit. It ends
// with a line end because {CHILDREN} shares its line with the loop's closing brace.
constexpr const char* kFindInChild = R"JS(    if (e.{CHILD} && typeof e.{CHILD}.findRecursive === 'function') {
      const found = e.{CHILD}.findRecursive(f);
      if (found) return found;
    }
)JS";

// Returns nothing to the loop around it, so the walk covers each element and then its children,
// without an early end.
constexpr const char* kForEachInChild = R"JS(    if (e.{CHILD} && typeof e.{CHILD}.forEachRecursive === 'function') e.{CHILD}.forEachRecursive(f);
)JS";

// Index loops read the length once, so elements that a callback appends are not visited. Methods
// with a callback skip empty slots. In reduce the callback returns what to add, not the new total:
// amounts 2, 3 and 4 with initial value 0 give 2, 5 and 9. With length 5, splice(1, 2, r) has from
// 1 and count 2 and detaches index 2 before 1, since going upwards would shift the elements still
// to be removed; r then goes to the end.
constexpr TMethodText kMethods[] = {
    {"[Symbol.iterator]", "()", R"JS(  const collection = this;
  const length = collection.length || 0;
  let index = 0;
  return {
    next() {
      if (index < length) return { value: collection[index++], done: false };
      return { value: undefined, done: true };
    }
  };
)JS"},
    {"push", "( r )", R"JS(  if (r && typeof r[Symbol.iterator] === 'function') {
    for (const item of r) this.append(item);
  } else {
    this.append(r);
  }
  return this.length;
)JS"},
    {"filter", "( f/*function(currentValue, index, arr)*/ )", R"JS(  const result = [];
  const length = this.length;
  for (let i = 0; i < length; i++) {
    const e = this[i];
    if (e && f(e, i, this)) result.push(e);
  }
  return result;
)JS"},
    {"map", "( f/*function(element)*/ )", R"JS(  const result = [];
  const length = this.length;
  for (let i = 0; i < length; i++) {
    const e = this[i];
    if (e) result.push(f(e));
  }
  return result;
)JS"},
    {"find", "( f/*function(currentValue, index, arr)*/ )", R"JS(  const length = this.length;
  for (let i = 0; i < length; i++) {
    const e = this[i];
    if (e && f(e, i, this)) return e;
  }
  return undefined;
)JS"},
    {"findRecursive", "( f/*function(currentValue, index, arr)*/ )", R"JS(  const length = this.length;
  for (let i = 0; i < length; i++) {
    const e = this[i];
    if (!e) continue;
    if (f(e, i, this)) return e;
{CHILDREN}  }
  return undefined;
)JS"},
    {"ids", "()", R"JS(  const result = [];
  const length = this.length;
  for (let i = 0; i < length; i++) {
    const e = this[i];
    if (e) result.push(e.id);
  }
  return result;
)JS"},
    {"findIndex", "( f/*function(currentValue, index, arr)*/ )", R"JS(  const length = this.length;
  for (let i = 0; i < length; i++) {
    const e = this[i];
    if (e && f(e, i, this)) return i;
  }
  return -1;
)JS"},
    {"every", "( f/*function(currentValue, index, arr)*/ )", R"JS(  let r = true;
  const length = this.length;
  for (let i = 0; i < length && r; i++) {
    const e = this[i];
    if (e) r = r && f(e, i, this);
  }
  return r;
)JS"},
    {"some", "( f/*function(currentValue, index, arr)*/ )", R"JS(  const length = this.length;
  for (let i = 0; i < length; i++) {
    const e = this[i];
    if (e && f(e, i, this)) return true;
  }
  return false;
)JS"},
    {"forEach", "( f/*function(currentValue, index, arr)*/ )", R"JS(  const length = this.length;
  for (let i = 0; i < length; i++) {
    const e = this[i];
    if (e) f(e, i, this);
  }
)JS"},
    {"forEachRecursive", "( f/*function(el, index, arr)*/ )", R"JS(  const length = this.length;
  for (let i = 0; i < length; i++) {
    const e = this[i];
    if (!e) continue;
    f(e, i, this);
{CHILDREN}  }
)JS"},
    // A negative start counts from the element before the last: -1 begins at length - 2. The
    // search never reads outside 0 to length - 1.
    {"includes", "( element, start = 0 )", R"JS(  const length = this.length;
  for (let i = start >= 0 ? start : Math.max(0, length - 1 + start); i < length; i++)
    if (this[i] == element) return true;
  return false;
)JS"},
    {"indexOf", "( element, start = 0 )", R"JS(  const length = this.length;
  for (let i = start >= 0 ? start : Math.max(0, length - 1 + start); i < length; i++)
    if (this[i] == element) return i;
  return -1;
)JS"},
    {"lastIndexOf", "( element, start )", R"JS(  const length = this.length;
  const from = start === undefined ? length - 1 : start >= 0 ? Math.min(start, length - 1) : length - 1 + start;
  for (let i = from; i >= 0; i--)
    if (this[i] == element) return i;
  return -1;
)JS"},
    // The first step (at index 0) with no total yet takes f's result as the total; every
    // other step adds f's result to it.
    {"reduce", "( f/*function(total, currentValue, currentIndex, arr)*/, initialValue )", R"JS(  const length = this.length;
  let r = initialValue;
  for (let i = 0; i < length; i++) {
    const e = this[i];
    if (!e) continue;
    if (i === 0 && r == undefined) r = f(r, e, i, this);
    else r = r + f(r, e, i, this);
  }
  return r;
)JS"},
    // As reduce, from the last index down: its first step is at the last index.
    {"reduceRight", "( f/*(total, currentValue, currentIndex, arr)*/, initialValue )", R"JS(  const last = this.length - 1;
  let r = initialValue;
  for (let i = last; i >= 0; i--) {
    const e = this[i];
    if (!e) continue;
    if (i === last && r == undefined) r = f(r, e, i, this);
    else r = r + f(r, e, i, this);
  }
  return r;
)JS"},
    {"shift", "()", R"JS(  if (this.length > 0) {
    const e = this[0];
    e.detach();
    return e;
  }
  return undefined;
)JS"},
    {"pop", "()", R"JS(  const length = this.length;
  if (length > 0) {
    const e = this[length - 1];
    e.detach();
    return e;
  }
  return undefined;
)JS"},
    {"first", "()", R"JS(  return this.length > 0 ? this[0] : undefined;
)JS"},
    {"last", "()", R"JS(  const length = this.length;
  return length > 0 ? this[length - 1] : undefined;
)JS"},
    {"concat", "( ...arrays )", R"JS(  const result = [];
  for (const e of this) result.push(e);
  for (const a of arrays) {
    if (a instanceof {CLASS}) {
      for (const e of a) result.push(e);
    } else {
      result.push(a);
    }
  }
  return result;
)JS"},
    // Start and end both belong to the slice; negative ones count as in includes.
    {"slice", "(start = 0, end)", R"JS(  const length = this.length;
  const to = end === undefined ? length - 1 : end >= 0 ? Math.min(end, length - 1) : length - 1 + end;
  const result = [];
  for (let i = start >= 0 ? start : Math.max(0, length - 1 + start); i <= to; i++) {
    const e = this[i];
    if (e) result.push(e);
  }
  return result;
)JS"},
    // Removes up to howmany elements from index on (a negative index counts as in includes;
    // the last element can be removed too), then appends the records at the end.
    {"splice", "(index, howmany, ...records)", R"JS(  const length = this.length;
  const from = index >= 0 ? Math.min(index, length) : Math.max(0, length - 1 + index);
  const count = Math.min(howmany, length - from);
  for (let i = from + count - 1; i >= from; i--) this[i].detach();
  for (const r of records) this.push(r);
  return this;
)JS"},
};

// Must name exactly the methods whose body contains {CHILDREN}. A further recursive method has to
// be added here and needs its step chosen in ChildSteps, which gives every name but findRecursive
// the forEach step.
bool IsRecursive(const std::string& name) { return name == "findRecursive" || name == "forEachRecursive"; }

// The first child's step comes before the second's. With items and notes, findRecursive searches
// everything below an element's items before it looks at its notes.
std::string ChildSteps(const std::string& method, const std::string& first_child, const std::string& second_child) {
  const char* step = method == "findRecursive" ? kFindInChild : kForEachInChild;
  std::string steps = ExpandPlaceholders(step, {{"CHILD", first_child}});
  if (!second_child.empty()) steps += ExpandPlaceholders(step, {{"CHILD", second_child}});
  return steps;
}

}  // namespace

// The text must run after the class is defined, as it assigns to its prototype. An assignment
// replaces a method of the same name that the class defines itself; listing the name in excluded
// keeps the class's own. When every method is excluded the result is empty.
std::string JSGenerate_ClassArrayManipulationMethods(const std::string& class_name, const std::string& first_child,
                                                     const std::string& second_child,
                                                     const std::vector<std::string>& excluded) {
  std::string text;
  for (const TMethodText& method : kMethods) {
    const std::string name = method.name;
    if (std::find(excluded.begin(), excluded.end(), name) != excluded.end()) continue;
    std::string body = method.body;
    if (IsRecursive(name)) {
      // Without a first child both recursive methods are dropped, even if a second child is given.
      if (first_child.empty()) continue;
      // Filled per method, because the two recursive methods need different steps for the same
      // placeholder.
      body = ExpandPlaceholders(body, {{"CHILDREN", ChildSteps(name, first_child, second_child)}});
    }
    text += "{CLASS}.prototype";
    // A bracketed name follows "prototype" directly, any other after a dot:
    // Customers.prototype[Symbol.iterator], but Customers.prototype.push.
    text += name[0] == '[' ? name : "." + name;
    // An ordinary function, not an arrow function, so that "this" is the collection the method is
    // called on.
    text += " = function";
    text += method.params;
    text += " {\n" + body + "};\n";
  }
  // One pass sets the class name in all the heads and in the instanceof test of concat, which
  // tells a collection to be spread from a single value.
  return ExpandPlaceholders(text, {{"CLASS", class_name}});
}

}  // namespace velmoran
