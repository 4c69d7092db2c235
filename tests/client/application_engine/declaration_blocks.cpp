/*
 * Checks a TypeScript declaration file against the fragments it should consist of.
 * DeclarationBlocks reads the fragments from a folder into labelled blocks, in the order they must
 * have in the file, and CompareDeclarationBlocks walks the file once against those blocks. Both
 * collect their findings as readable texts and carry on, so one run can report several faults.
 */
#include "declaration_blocks.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "support/temp_env.h"

namespace velmoran::testing {

namespace {

namespace fs = std::filesystem;

// The line at `at`, its CR shown.
std::string LineAt(const std::string& text, size_t at) {
  if (at >= text.size()) return "<end of text>";
  const size_t end = text.find('\n', at);
  std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
  // Without this, two lines that differ only in their line ending would print alike.
  if (!line.empty() && line.back() == '\r') line.replace(line.size() - 1, 1, "\\r");
  return "\"" + line + "\"";
}

// The first line where the two texts part.
std::string FirstDifference(const std::string& expected, const std::string& found) {
  size_t at = 0;
  int line = 1;
  // For "a\nb" and "a\nc" the newline moves at to 2 and line to 2, and the loop stops at b against
  // c. Since the texts agree up to there, at is the start of the same line in both. If one text
  // simply ends, the loop stops at its end.
  for (size_t i = 0; i < std::min(expected.size(), found.size()) && expected[i] == found[i]; ++i) {
    if (expected[i] == '\n') {
      at = i + 1;
      ++line;
    }
  }
  return "line " + std::to_string(line) + ": expected " + LineAt(expected, at) + ", found " + LineAt(found, at);
}

// The declarations a stretch of text begins (its lines beginning "declare "), else its first line.
std::string Outline(const std::string& text) {
  std::string out;
  for (size_t at = 0; at < text.size();) {
    // The 8 is the length of "declare " with its blank. Indented declarations do not count,
    // because at always stands at a line start.
    if (text.compare(at, 8, "declare ") == 0) out += (out.empty() ? "" : ", ") + LineAt(text, at);
    const size_t end = text.find('\n', at);
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return out.empty() ? LineAt(text, 0) : out;
}

// The first place at or after `from` where `part` stands at the start of a line.
size_t FindAtLineStart(const std::string& text, const std::string& part, size_t from) {
  for (size_t at = text.find(part, from); at != std::string::npos; at = text.find(part, at + 1))
    if (at == 0 || text[at - 1] == '\n') return at;
  return std::string::npos;
}

// The script class names of the fragments in the folder (file names less ".d.ts").
std::vector<std::string> FragmentNames(const fs::path& dir) {
  std::vector<std::string> names;
  // A missing folder counts as one without fragments.
  if (!fs::is_directory(dir)) return names;
  for (const std::string& file : FolderEntries(dir.string())) {
    if (file.ends_with(".d.ts")) names.push_back(file.substr(0, file.size() - 5));
  }
  return names;
}

}  // namespace

std::vector<TDeclarationBlock> DeclarationBlocks(const std::string& dir, const std::vector<std::string>& chainOrder,
                                                 const std::vector<std::string>& registrationOrder,
                                                 std::vector<std::string>& faults) {
  const fs::path root(dir);
  std::vector<TDeclarationBlock> blocks;
  if (fs::exists(root / "head.d.ts"))
    blocks.push_back({"the fixed head", ReadFileText((root / "head.d.ts").string())});
  else
    faults.push_back("there is no fragment head.d.ts");
  const std::set<std::string> classes(registrationOrder.begin(), registrationOrder.end());
  for (const std::string& name : chainOrder) {
    const fs::path file = root / "interfaces" / (name + ".d.ts");
    // An interface fragment is optional and skipped silently when absent, whereas a missing class
    // fragment below is a fault.
    if (fs::exists(file)) blocks.push_back({"the interface of " + name, ReadFileText(file.string())});
  }
  for (const std::string& name : registrationOrder) {
    const fs::path file = root / "classes" / (name + ".d.ts");
    if (fs::exists(file))
      blocks.push_back({"the class " + name, ReadFileText(file.string())});
    else
      faults.push_back("the class " + name + " has no fragment classes/" + name + ".d.ts");
  }
  // The reverse check: a fragment left behind for a name that is not registered is reported too.
  for (const char* folder : {"interfaces", "classes"}) {
    for (const std::string& name : FragmentNames(root / folder))
      if (!classes.count(name))
        faults.push_back(std::string("the fragment ") + folder + "/" + name + ".d.ts names no script class");
  }
  return blocks;
}

std::vector<std::string> CompareDeclarationBlocks(const std::string& file, const std::vector<TDeclarationBlock>& blocks) {
  std::vector<std::string> faults;
  size_t pos = 0;
  for (size_t i = 0; i < blocks.size(); ++i) {
    const TDeclarationBlock& block = blocks[i];
    // Here pos never exceeds the file's size, so compare cannot throw. At the end of the file it
    // compares a shorter piece, which fails to match.
    if (file.compare(pos, block.text.size(), block.text) == 0) {
      pos += block.text.size();
      continue;
    }
    // The boundary after this block: where the first later block that the file has begins.
    size_t next = std::string::npos;
    // For blocks A, B, C and a file holding A, a changed B and C, the search from B finds C. Only
    // the stretch before C is then blamed on B, and C is matched normally afterwards. If no later
    // block is found, the rest of the file belongs to this one.
    for (size_t j = i + 1; j < blocks.size() && next == std::string::npos; ++j)
      next = FindAtLineStart(file, blocks[j].text, pos);
    const size_t end = next == std::string::npos ? file.size() : next;
    // The block may be intact but preceded by foreign text. It must end before the boundary, or it
    // would be taken from beyond a later block.
    const size_t at = FindAtLineStart(file, block.text, pos);
    if (at != std::string::npos && at + block.text.size() <= end) {
      faults.push_back("text of no block before " + block.label + ": " + Outline(file.substr(pos, at - pos)));
      pos = at + block.text.size();
      continue;
    }
    // Nothing lies between the position and the boundary, so the block is absent rather than
    // changed.
    if (end == pos)
      faults.push_back(block.label + " is missing: expected " + LineAt(block.text, 0) + " at " + LineAt(file, pos));
    else
      faults.push_back(block.label + " differs from its fragment at " +
                       FirstDifference(block.text, file.substr(pos, end - pos)));
    pos = end;
  }
  if (pos < file.size()) faults.push_back("text of no block at the end: " + Outline(file.substr(pos)));
  return faults;
}

}  // namespace velmoran::testing
