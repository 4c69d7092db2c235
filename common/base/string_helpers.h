// Small text helpers. Texts are UTF-8; "character" means a Unicode code point.
#pragma once

#include <bitset>
#include <string>
#include <string_view>
#include <vector>

namespace velmoran {

// A set of the characters 0 to 255.
using TCharSet = std::bitset<256>;
TCharSet MakeCharSet(std::string_view asciiChars);

// The parts between separators: one more than there are separators, empty parts kept;
// an empty text gives no parts.
std::vector<std::string> SplitString(const std::string& text, char separator);
// The part before / after the first occurrence of `separator`; the whole text when absent.
std::string SeparateLeft(const std::string& text, const std::string& separator);
std::string SeparateRight(const std::string& text, const std::string& separator);
// Removes from both ends every character that occurs in `chars` (UTF-8).
std::string TrimEx(const std::string& text, std::string_view chars);
// With lowerRest the ASCII letters of the whole text are lower-cased first; then the first
// character is upper-cased (lower-cased) by the Unicode rules.
std::string UpperCaseFirstChar(const std::string& text, bool lowerRest = false);
std::string LowerCaseFirstChar(const std::string& text, bool lowerRest = false);
// Every character of the text that is in `set` becomes `replacement`.
std::string StringReplaceChars(const std::string& text, char replacement, const TCharSet& set);
// Every occurrence of `from` becomes `to`, from left to right (a replacement is not searched
// again); an empty `from` changes nothing.
std::string StringReplaceAll(std::string text, std::string_view from, std::string_view to);
// Control characters, the seven characters " * : < > ? | and the characters of `extra`
// become "_"; then leading and trailing white space is trimmed. "/" stays: it is the path
// delimiter here, so a text with "/" names a path below the folder it is joined to (join
// it through ConfinedPath).
std::string AdjustForFileSystem(const std::string& text, const TCharSet& extra = {});
// Every character that is not an ASCII letter, digit or "_", and a leading digit, becomes
// "_": a valid script identifier (empty text stays empty).
std::string AdjustForJavaScript(const std::string& text, const TCharSet& unused = {});
// Compares without regard to letter case (Unicode simple case folding of each character).
bool AnsiSameText(const std::string& a, const std::string& b);
// Every character lower-cased by the Unicode rules (AnsiSameText's rule): a key for such names.
std::string AnsiLowerCase(const std::string& text);

// Sends the text, enclosed in apostrophes with inner apostrophes doubled, to the debug
// output of the platform (the system log at debug level on Linux).
void Trace(const std::string& text);
// Names the calling thread for debuggers (at most 15 bytes are kept on Linux).
void SetThreadName(const std::string& name);

// a when the condition holds, else b.
struct TUtils {
  template <class T>
  static T iff(bool condition, T a, T b) {
    return condition ? std::move(a) : std::move(b);
  }
};
inline int iff(bool condition, int a, int b) { return condition ? a : b; }
inline std::string iff(bool condition, const std::string& a, const std::string& b) { return condition ? a : b; }
inline const void* iff(bool condition, const void* a, const void* b) { return condition ? a : b; }

}  // namespace velmoran
