/*
 * Checks the text of the array-like methods that the generator writes onto a class's prototype,
 * without running it. The method heads are extracted from the text and compared, in order, with a
 * fixed full list from which each case removes the methods it expects to be missing. Further
 * checks look inside the bodies, where the recursive methods must descend through the child
 * properties passed in. The class name X in the list must match the name that the first test
 * passes to the generator.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "client/script_text/js_collection_methods.h"

using namespace velmoran;

namespace {

// The lines of the text that begin a method.
std::vector<std::string> MethodHeads(const std::string& text) {
  // Lines are split at \n only, so a \r before it would stay in the head and make the comparison
  // fail.
  std::vector<std::string> heads;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);)
    if (line.find(".prototype") != std::string::npos && line.find(" = function") != std::string::npos)
      heads.push_back(line);
  return heads;
}

// The order matters, because the lists are compared as vectors. A method that is added, moved or
// given other parameters in the generator needs the same change here.
const std::vector<std::string> kAllHeads = {
    "X.prototype[Symbol.iterator] = function() {",
    "X.prototype.push = function( r ) {",
    "X.prototype.filter = function( f/*function(currentValue, index, arr)*/ ) {",
    "X.prototype.map = function( f/*function(element)*/ ) {",
    "X.prototype.find = function( f/*function(currentValue, index, arr)*/ ) {",
    "X.prototype.findRecursive = function( f/*function(currentValue, index, arr)*/ ) {",
    "X.prototype.ids = function() {",
    "X.prototype.findIndex = function( f/*function(currentValue, index, arr)*/ ) {",
    "X.prototype.every = function( f/*function(currentValue, index, arr)*/ ) {",
    "X.prototype.some = function( f/*function(currentValue, index, arr)*/ ) {",
    "X.prototype.forEach = function( f/*function(currentValue, index, arr)*/ ) {",
    "X.prototype.forEachRecursive = function( f/*function(el, index, arr)*/ ) {",
    "X.prototype.includes = function( element, start = 0 ) {",
    "X.prototype.indexOf = function( element, start = 0 ) {",
    "X.prototype.lastIndexOf = function( element, start ) {",
    "X.prototype.reduce = function( f/*function(total, currentValue, currentIndex, arr)*/, initialValue ) {",
    "X.prototype.reduceRight = function( f/*(total, currentValue, currentIndex, arr)*/, initialValue ) {",
    "X.prototype.shift = function() {",
    "X.prototype.pop = function() {",
    "X.prototype.first = function() {",
    "X.prototype.last = function() {",
    "X.prototype.concat = function( ...arrays ) {",
    "X.prototype.slice = function(start = 0, end) {",
    "X.prototype.splice = function(index, howmany, ...records) {",
};

std::vector<std::string> HeadsWithout(const std::vector<std::string>& names) {
  std::vector<std::string> heads;
  // Filtering the full list keeps the remaining heads in their original order.
  for (const std::string& head : kAllHeads) {
    bool excluded = false;
    // rfind with position 0 matches only at the start of the head. The " = " after the name keeps
    // find from also removing findIndex and findRecursive. A name in brackets, such as
    // [Symbol.iterator], follows prototype without a dot.
    for (const std::string& name : names)
      excluded = excluded || head.rfind("X.prototype" + (name[0] == '[' ? name : "." + name) + " = ", 0) == 0;
    if (!excluded) heads.push_back(head);
  }
  return heads;
}

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t n = 0;
  // The search moves on by one character, so overlapping matches would be counted too.
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

}  // namespace

TEST(JsCollectionMethodsTest, MethodHeadsFollowTheChildPropertiesAndExclusions) {
  struct Case {
    const char* first;
    const char* second;
    std::vector<std::string> excluded;
    std::vector<std::string> heads;
  };
  // The first child property decides whether the two recursive methods are written: without it
  // they are missing even when a second is given, and with it the second may be empty. Exclusions
  // work on top of that and can remove a recursive method as well.
  const Case cases[] = {
      {"attributes", "subattributes", {}, kAllHeads},
      {"children", "", {}, kAllHeads},
      {"", "", {}, HeadsWithout({"findRecursive", "forEachRecursive"})},
      {"", "ignored", {}, HeadsWithout({"findRecursive", "forEachRecursive"})},
      {"a", "b", {"push", "[Symbol.iterator]"}, HeadsWithout({"push", "[Symbol.iterator]"})},
      // Names compare case-sensitively; unknown names change nothing.
      {"a", "b", {"Push", "symbol.iterator", "length"}, kAllHeads},
      {"a", "b", {"filter", "splice", "forEachRecursive"}, HeadsWithout({"filter", "splice", "forEachRecursive"})},
  };
  for (const Case& c : cases) {
    const std::string text = JSGenerate_ClassArrayManipulationMethods("X", c.first, c.second, c.excluded);
    EXPECT_EQ(MethodHeads(text), c.heads) << c.first << "/" << c.second;
    // No placeholder may be left in the text. The next check omits the closing brace, so it
    // catches any placeholder that begins with CHILD.
    EXPECT_EQ(text.find('{' + std::string("CLASS}")), std::string::npos);
    EXPECT_EQ(text.find('{' + std::string("CHILD")), std::string::npos);
  }
}

TEST(JsCollectionMethodsTest, RecursiveMethodsUseTheGivenChildProperties) {
  const std::string two = JSGenerate_ClassArrayManipulationMethods("Attributes", "attributes", "subattributes", {});
  EXPECT_EQ(Occurrences(two, "e.attributes.findRecursive(f)"), 1u);
  EXPECT_EQ(Occurrences(two, "e.subattributes.findRecursive(f)"), 1u);
  EXPECT_EQ(Occurrences(two, "e.attributes.forEachRecursive(f)"), 1u);
  EXPECT_EQ(Occurrences(two, "e.subattributes.forEachRecursive(f)"), 1u);
  // Both calls were counted once above, so both positions are real and this compares their order:
  // the first property is searched before the second.
  EXPECT_LT(two.find("e.attributes.findRecursive(f)"), two.find("e.subattributes.findRecursive(f)"));
  const std::string one = JSGenerate_ClassArrayManipulationMethods("__apps", "children", "", {});
  EXPECT_EQ(Occurrences(one, "e.children.findRecursive(f)"), 1u);
  EXPECT_EQ(Occurrences(one, "e.children.forEachRecursive(f)"), 1u);
  // These are the traces that an empty second property name would leave behind, such as
  // e..findRecursive(f).
  EXPECT_EQ(Occurrences(one, "e..") + Occurrences(one, "e. "), 0u);
}
