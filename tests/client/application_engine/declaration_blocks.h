// The declaration file "types.d.ts" checked block by block against its fragments under
// data/declarations/: head.d.ts (the fixed declarations the file begins with), then
// interfaces/<Class>.d.ts for each class that declares text after its chain (in chain
// order), then classes/<Class>.d.ts for every class (in registration order). A fault names
// the block, and so the class; text of no block and blocks not found are faults too.
#pragma once

#include <string>
#include <vector>

namespace velmoran::testing {

struct TDeclarationBlock {
  std::string label;  // "the fixed head", "the interface of <Class>", "the class <Class>"
  std::string text;
};

// The blocks the fragments under `dir` give, in file order. A class of the registration
// order without its class fragment, and a fragment that names no class of the order, add a
// fault to `faults`.
std::vector<TDeclarationBlock> DeclarationBlocks(const std::string& dir, const std::vector<std::string>& chainOrder,
                                                 const std::vector<std::string>& registrationOrder,
                                                 std::vector<std::string>& faults);

// Cuts `file` at the boundaries of the blocks, in order, and answers one fault per block that
// differs or is missing and per stretch of text that belongs to no block; none when the file
// is the blocks one after the other.
std::vector<std::string> CompareDeclarationBlocks(const std::string& file, const std::vector<TDeclarationBlock>& blocks);

}  // namespace velmoran::testing
