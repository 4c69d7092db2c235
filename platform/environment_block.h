// The process's original environment block: the "NAME=value" strings that the kernel put
// below the stack at exec, which /proc/<pid>/environ shows for as long as the process runs.
// Dropping a variable from the environment (unsetenv) only drops the pointer to its string;
// the bytes stay in that block.
//
// Threads: call while no other thread reads the environment (at start-up).
#pragma once

namespace velmoran {

// Overwrites with zero bytes every "name=value" string of the original block (the whole
// string, the name included); strings elsewhere (set since the start) are left alone. Call
// once the variable is out of the environment, so that no pointer to those bytes remains.
// The count of strings overwritten; 0 also when the block's bounds cannot be read.
int EraseFromEnvironmentBlock(const char* name) noexcept;

}  // namespace velmoran
