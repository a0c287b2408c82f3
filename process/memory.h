// The allocator settings of a program that loads pictures again and again (the window reloads
// one on every Run): freed blocks stay with the process instead of going back to the kernel, so
// the next load reuses pages already mapped rather than faulting in fresh ones.
#pragma once

namespace blocklab::process {

void keep_freed_memory();

}  // namespace blocklab::process
